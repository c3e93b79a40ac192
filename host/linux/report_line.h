// One line on standard error for services that have no toolkit to report
// through (the registry file, the instance lock).
#pragma once

#include <string>

namespace linux_host {

// Writes the line and a newline; a failing or broken standard error is not
// an error of the caller's.
void Report_Line(const std::string& line);

}  // namespace linux_host
