#include "host/linux/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace linux_host {

namespace {

// Reads up to `count` more bytes onto `text`; false on a read error. Stops
// early only at the end of the file.
bool Read_More(int fd, std::string& text, std::size_t count) {
    const std::size_t start = text.size();
    text.resize(start + count);
    std::size_t used = start;
    while (used < text.size()) {
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return true;
}

File_Contents Refused(std::string reason) {
    File_Contents contents;
    contents.status = File_Contents::Status::Refused;
    contents.reason = std::move(reason);
    return contents;
}

}  // namespace

File_Contents Read_Regular_File(const std::string& path, std::size_t limit, std::string_view required_start) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return Refused(std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Refused(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return Refused("not a regular file");

    File_Contents contents;
    if (!Read_More(fd, contents.bytes, required_start.size())) return Refused(std::strerror(errno));
    if (contents.bytes != required_start) {
        contents.status = File_Contents::Status::Other_Start;
        contents.bytes.clear();
        return contents;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        return Refused("larger than " + std::to_string(limit) + " bytes");
    // One byte more than the size meets the end; a file that grew since
    // fstat is read on, up to one byte past the limit.
    std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(status.st_size), limit) + 1;
    for (;;) {
        if (!Read_More(fd, contents.bytes, wanted - contents.bytes.size()))
            return Refused(std::strerror(errno));
        if (contents.bytes.size() < wanted) break;
        if (contents.bytes.size() > limit) return Refused("larger than " + std::to_string(limit) + " bytes");
        wanted = std::min(limit + 1, wanted * 2);
    }
    contents.status = File_Contents::Status::Read;
    return contents;
}

}  // namespace linux_host
