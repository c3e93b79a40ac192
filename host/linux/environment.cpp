/*
 * Expands %NAME% references through a caller's lookup and copies the result Windows-style: when
 * the buffer is null or too small, the size needed is returned, so a caller can ask, allocate and
 * ask again.
 */
#include "host/linux/environment.h"

#include <cstring>

namespace linux_host {

std::string Expand_References(const char* source, const Variable_Lookup& lookup) {
    std::string out;
    const std::string text(source);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const std::size_t close = text.find('%', i + 1);
        if (close == std::string::npos) {
            // A '%' with no closing one is copied with the rest as written.
            out.append(text, i, std::string::npos);
            break;
        }
        const std::string name = text.substr(i + 1, close - i - 1);
        // "%%" names nothing and looks nothing up; "a%X%b" with X=1 gives "a1b".
        const std::optional<std::string> value = name.empty() ? std::nullopt : lookup(name);
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // Unknown: keep the first '%' and look again from the second, which
            // may open a reference of its own.
            out.append(text, i, close - i);
            i = close;
        }
    }
    return out;
}

std::uint32_t Expand_Environment(const char* source, char* destination, std::uint32_t size,
                                 const Variable_Lookup& lookup) {
    if (source == nullptr) return 0;
    const std::string expanded = Expand_References(source, lookup);
    // The +1 counts the NUL; a null source returns 0 and stores nothing.
    const auto needed = static_cast<std::uint32_t>(expanded.size() + 1);
    if (destination == nullptr || needed > size) return needed;
    std::memcpy(destination, expanded.c_str(), needed);
    return needed;
}

}  // namespace linux_host
