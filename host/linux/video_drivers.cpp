/*
 * Splits SDL_VIDEODRIVER into lower-cased driver names.
 */
#include "host/linux/video_drivers.h"

#include <cstdlib>

namespace linux_host {

std::optional<std::vector<std::string>> Requested_Video_Drivers() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr || *requested == '\0') return std::nullopt;
    std::vector<std::string> drivers;
    std::string entry;
    // The NUL ends the last entry as a comma does: "X11,,Wayland" gives x11 and wayland, the empty
    // middle entry dropped.
    for (const char* c = requested;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!entry.empty()) drivers.push_back(entry);
            entry.clear();
            if (*c == '\0') break;
            continue;
        }
        // Only ASCII A to Z fold; other bytes pass unchanged.
        entry.push_back(static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c));
    }
    return drivers;
}

}  // namespace linux_host
