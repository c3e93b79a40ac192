#include "host/linux/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/linux/home_folder.h"
#include "host/linux/report_line.h"

namespace linux_host {

namespace {

constexpr const char* kLockName = "/hwg2009-launcher.lock";

// A folder of ours that nobody else can write into, so nobody else can put
// a file at the lock's name; with `private_only`, one only we can even enter.
bool Own_Folder(const std::string& path, bool private_only) {
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return private_only ? (st.st_mode & 0777) == 0700 : (st.st_mode & 022) == 0;
}

void Report_No_Lock(const std::string& why) {
    Report_Line("launcher: failed: no instance lock (" + why + "); another copy would go unnoticed");
}

}  // namespace

Single_Instance_Lock::Single_Instance_Lock(std::string path) : path_(std::move(path)) {}

Single_Instance_Lock::~Single_Instance_Lock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Single_Instance_Lock::Default_Path() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && Own_Folder(runtime, true))
        return runtime + std::string(kLockName);
    std::string cache;
    if (const char* xdg_cache = std::getenv("XDG_CACHE_HOME"); xdg_cache != nullptr && xdg_cache[0] == '/')
        cache = xdg_cache;
    else if (const std::string home = Home_Folder(); !home.empty() && home[0] == '/')
        cache = home + "/.cache";
    if (cache.empty()) return {};
    ::mkdir(cache.c_str(), 0700);  // as the cache's own users would make it
    return Own_Folder(cache, false) ? cache + kLockName : std::string();
}

bool Single_Instance_Lock::held_elsewhere() {
    if (fd_ >= 0) return false;
    // Whenever no lock can be had, a second window is the lesser harm.
    if (path_.empty()) {
        Report_No_Lock("no folder of the user's own to hold it");
        return false;
    }
    // Not following a planted link, not waiting on a planted FIFO, and closed
    // on exec so that a page opened in the browser does not inherit the lock.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        Report_No_Lock(path_ + ": " + std::strerror(errno));
        return false;
    }
    // Another user's file, held by them, must not silence this user's launcher.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        Report_No_Lock(path_ + " is not the user's own file");
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    fd_ = fd;
    return false;
}

}  // namespace linux_host
