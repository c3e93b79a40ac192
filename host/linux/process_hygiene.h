// What the process puts right about itself before anything else runs, and
// undoes for the programs it starts.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace linux_host {

// Opens /dev/null on whichever of descriptors 0-2 is closed, so that no file
// the program opens (the instance lock) takes their place and receives its
// report lines; ignores SIGPIPE, so that a report written to a broken pipe
// fails instead of killing the program; and, with no session bus to be
// found (or only `autolaunch:`), keeps the toolkit from auto-launching one
// whose daemons would outlive the launcher.
void Prepare_Process();

// Sets an environment variable for the launcher's own libraries (SDL reads
// some settings only from the environment), unless the user set it already.
// The programs it starts do not inherit it.
void Set_Own_Variable(const char* name, const char* value);

// Sets an environment variable for the launcher's own libraries over the
// user's setting; the programs it starts get the user's back.
void Replace_Own_Variable(const char* name, const char* value);

// A D-Bus address list (entries separated by ';') without the entries of the
// given transports ("autolaunch:", "unixexec:") and without empty ones.
std::string Bus_Addresses_Without(const std::string& addresses, std::initializer_list<const char*> transports);

// Whether the session bus variable holds the launcher's stand-in for none.
bool Session_Bus_Hidden();

// The environment for a program the launcher starts: its own, without the
// settings made for the launcher itself (its bus connection, SDL's).
std::vector<std::string> Child_Environment();

// In a forked child before exec (async-signal-safe): every signal back to
// its default disposition and none blocked, as a freshly started program
// expects.
void Reset_Signals_For_Exec();

}  // namespace linux_host
