// Whether assistive technology listens on this session, asked without
// starting anything.
//
// The accessibility bus belongs to the session bus's `org.a11y.Bus` service,
// whose `org.a11y.Status` properties say whether a screen reader or another
// client is on (the desktop's accessibility switch keeps IsEnabled in step).
// Asking that, with D-Bus activation refused, costs one connection to the
// session bus and starts no bus launcher when nothing listens; asking the
// bridge to connect instead would start one, or a whole session bus when the
// session has none.
#pragma once

#include <string>

namespace linux_host {

// Starts the probe (in a process of its own, so that every wait on a bus has
// a deadline) and returns at once: the window opens while it asks. Call
// before SDL_Init and the display's deadline: the probe is forked while the
// program has no threads.
void Start_Bus_Probe();

// The address of the accessibility bus to join: AT_SPI_BUS_ADDRESS when the
// environment names one, else the session's own when accessibility is
// enabled there; in either case only once it answered, and without entries
// that start a program (`autolaunch:`, `unixexec:`). Empty when there is
// none to join: no session bus, one that does not answer, no accessibility
// service on it, accessibility off, NO_AT_BRIDGE=1, or no answer within two
// seconds of the probe's start. Quiet in every case.
std::string Accessibility_Bus_Address();

// Ends the probe and whatever it started, if it runs; for the paths that end
// the process without running its destructors.
void Stop_Bus_Probe();

// Whether Accessibility_Bus_Address would answer at once (the probe ended,
// or its time is up): the window keeps handling its events until then.
bool Accessibility_Bus_Answered();

}  // namespace linux_host
