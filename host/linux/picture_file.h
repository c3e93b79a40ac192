// A picture file of the medium, read whole before it is decoded: whoever
// made the medium may have put a FIFO or something huge in its place.
#pragma once

#include <cstddef>
#include <string>

namespace linux_host {

// The medium's art is a few kilobytes a picture; 16 MiB is far past any
// picture the window could show and still cheap to hold.
inline constexpr std::size_t kMaxPictureFileSize = std::size_t{16} << 20;

struct Picture_File {
    bool read = false;  // bytes holds the whole file
    std::string bytes;
    std::string error;  // why not, when !read
};

// Only a regular file of at most kMaxPictureFileSize bytes is read; opening
// never waits.
Picture_File Read_Picture_File(const std::string& path);

}  // namespace linux_host
