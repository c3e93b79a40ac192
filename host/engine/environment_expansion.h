// Expansion of %NAME% references as ExpandEnvironmentStringsA does it, for
// every host that has no such function of its own (the Linux program and
// the test fakes), so that they all give one answer.
//
// Each reference to a defined variable is replaced by its value. An unknown
// one keeps its first '%' and is read again from its second, which may open
// a reference of its own ("%NOPE%HOME%" gives "%NOPE" and HOME's value). A
// '%' with no closing one is copied as it stands. The copy stops at the
// source's first NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host {

using Variable_Lookup = std::function<std::optional<std::string>(const std::string&)>;

// Windows holds an expansion in a counted string of at most 32 KiB; a
// result that does not fit, its NUL included, is a failure there, and here.
inline constexpr std::size_t kExpansionLimit = 32 * 1024;

// The expanded text of `source`, or nothing when it would not fit the limit.
// Work stops as soon as the result passes it.
std::optional<std::string> Expand_References(const char* source, const Variable_Lookup& lookup);

// Writes the expansion and its NUL into `destination` when they fit in `size`
// bytes and returns the bytes stored (NUL included); otherwise returns the
// size needed and leaves `destination` untouched. 0 when `source` is null or
// the expansion passes the limit.
std::uint32_t Expand_Environment(const char* source, char* destination, std::uint32_t size,
                                 const Variable_Lookup& lookup);

}  // namespace host
