// The video drivers the user asked SDL for, read as SDL reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace linux_host {

// SDL_VIDEODRIVER as SDL 2 reads it: a comma list, each entry matched
// without regard to case; empty entries match nothing. The entries in
// lower case and in order, without the empty ones (a list of only commas
// gives none: SDL then opens no driver at all); nothing when the variable
// is unset or empty, and SDL tries its drivers in its own order.
std::optional<std::vector<std::string>> Requested_Video_Drivers();

}  // namespace linux_host
