// Expansion of %NAME% references as Windows does it: each reference to a
// defined variable is replaced by its value, an unknown one stays as written,
// and the copy stops at the source's first NUL.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace linux_host {

using Variable_Lookup = std::function<std::optional<std::string>(const std::string&)>;

// The expanded text of `source`.
std::string Expand_References(const char* source, const Variable_Lookup& lookup);

// Writes the expansion and its NUL into `destination` when they fit in `size`
// bytes and returns the bytes stored (NUL included); otherwise returns the
// size needed and leaves `destination` untouched.
std::uint32_t Expand_Environment(const char* source, char* destination, std::uint32_t size,
                                 const Variable_Lookup& lookup);

}  // namespace linux_host
