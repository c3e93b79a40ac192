// Reading a file whole that the user, or whoever made the medium, may have
// replaced by a FIFO, a device or something huge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace linux_host {

struct File_Contents {
    enum class Status {
        Read,         // bytes holds the whole file
        Missing,      // nothing of that name
        Other_Start,  // a regular file that does not begin as required; nothing more was read
        Refused,      // not a regular file, larger than the limit, or unreadable: see reason
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string reason;
};

// Opens the path without waiting (a FIFO would wait for a writer), reads it
// only when it is a regular file of at most `limit` bytes, and reads its
// first bytes first: a file not beginning with `required_start` is left
// there.
File_Contents Read_Regular_File(const std::string& path, std::size_t limit,
                                std::string_view required_start = {});

}  // namespace linux_host
