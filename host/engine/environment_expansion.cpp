/*
 * Replaces each %NAME% in a string with the lookup's value, keeping unknown or empty references as
 * written, within a length limit. Expand_Environment then copies the result with its NUL into a
 * caller's buffer, or reports the size it needs.
 */
#include "host/engine/environment_expansion.h"

#include <cstring>
#include <string_view>

namespace host {

std::optional<std::string> Expand_References(const char* source, const Variable_Lookup& lookup) {
    const std::string_view text(source);
    // The NUL needs its byte within the limit too.
    constexpr std::size_t kMaxLength = kExpansionLimit - 1;
    std::string out;
    const auto append = [&](std::string_view part) {
        // Tested as a subtraction so the sum cannot overflow; out never exceeds kMaxLength.
        if (part.size() > kMaxLength - out.size()) return false;
        out += part;
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open != i) {
            if (!append(text.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i)))
                return std::nullopt;
            if (open == std::string_view::npos) break;
            i = open;
        }
        const std::size_t close = text.find('%', i + 1);
        if (close == std::string_view::npos) {
            if (!append(text.substr(i))) return std::nullopt;
            break;
        }
        const std::string name(text.substr(i + 1, close - i - 1));
        const std::optional<std::string> value = name.empty() ? std::nullopt : lookup(name);
        if (value) {
            if (!append(*value)) return std::nullopt;
            i = close + 1;
        } else {
            // An unknown name keeps its text but not its closing %, which then opens the next
            // reference: in "%X%HOME%" with X unknown, HOME is still expanded.
            if (!append(text.substr(i, close - i))) return std::nullopt;
            i = close;
        }
    }
    return out;
}

std::uint32_t Expand_Environment(const char* source, char* destination, std::uint32_t size,
                                 const Variable_Lookup& lookup) {
    if (source == nullptr) return 0;
    const std::optional<std::string> expanded = Expand_References(source, lookup);
    if (!expanded) return 0;
    const auto needed = static_cast<std::uint32_t>(expanded->size() + 1);
    // With no buffer or too small a one, nothing is written and the size to call again with is
    // returned; 0 means no result.
    if (destination == nullptr || needed > size) return needed;
    std::memcpy(destination, expanded->c_str(), needed);
    return needed;
}

}  // namespace host
