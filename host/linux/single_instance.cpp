#include "host/linux/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace linux_host {

Single_Instance_Lock::Single_Instance_Lock(std::string path) : path_(std::move(path)) {}

Single_Instance_Lock::~Single_Instance_Lock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Single_Instance_Lock::Default_Path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            return std::string(runtime) + "/hwg2009-launcher.lock";
    }
    return "/tmp/hwg2009-launcher-" + std::to_string(::getuid()) + ".lock";
}

bool Single_Instance_Lock::held_elsewhere() {
    if (fd_ >= 0) return false;
    // Not following a planted link, and closed on exec so that a page opened
    // in the browser does not inherit the lock.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;  // no lock to be had: a second window is the lesser harm
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    fd_ = fd;
    return false;
}

}  // namespace linux_host
