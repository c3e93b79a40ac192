// One line on standard error, for the toolkit's reports and for services
// that have no toolkit to report through (the registry file, the lock).
#pragma once

#include <string>

namespace linux_host {

// Writes the line and a newline at once or not at all: a failing, broken or
// full standard error (a reader that stopped reading) is not an error of the
// caller's, and never holds the program.
void Report_Line(const std::string& line);

// The libraries' own messages (libwayland's, the accessibility bridge's)
// reach standard error only when LAUNCHER_DEBUG=1; otherwise the launcher's
// one line says what failed.
bool Debug_Messages_Wanted();

}  // namespace linux_host
