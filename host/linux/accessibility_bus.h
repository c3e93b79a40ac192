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

// The address of the accessibility bus to join: AT_SPI_BUS_ADDRESS when the
// environment names one, else the session's own when accessibility is
// enabled there. Empty when there is none to join: no session bus, one that
// does not answer, no accessibility service on it, accessibility off, or
// NO_AT_BRIDGE=1. Quiet in every case.
std::string Accessibility_Bus_Address();

}  // namespace linux_host
