// The window's pictures compiled into the Linux program, by embedded name.
// (The Windows program carries the same files as resources.)
#pragma once

#include <cstddef>
#include <string_view>

namespace art {

struct Bytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Empty bytes for an unknown name.
Bytes Embedded(std::string_view name);

}  // namespace art
