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

// Names tried in turn when something that is not our plain file (a FIFO, a
// folder, a link) sits at the lock's name; every copy tries the same ones.
constexpr int kOtherNames = 4;

// A folder of ours that nobody else can write into, so nobody else can put
// a file at the lock's name; with `private_only`, one only we can even enter.
bool Own_Folder(const std::string& path, bool private_only) {
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return private_only ? (st.st_mode & 0777) == 0700 : (st.st_mode & 022) == 0;
}

void Report_No_Lock(const std::string& program, const std::string& why) {
    Report_Line(program + ": failed: no instance lock (" + why + "); another copy would go unnoticed");
}

}  // namespace

Single_Instance_Lock::Single_Instance_Lock(std::string path, std::string program)
    : path_(std::move(path)), program_(std::move(program)) {}

Single_Instance_Lock::~Single_Instance_Lock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Single_Instance_Lock::Default_Path(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
    const std::string lock_name = "/" + name + ".lock";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && Own_Folder(runtime, true))
        return runtime + lock_name;
    std::string cache;
    if (const char* xdg_cache = std::getenv("XDG_CACHE_HOME"); xdg_cache != nullptr && xdg_cache[0] == '/')
        cache = xdg_cache;
    else if (const std::string home = Home_Folder(); !home.empty() && home[0] == '/')
        cache = home + "/.cache";
    if (cache.empty()) return {};
    ::mkdir(cache.c_str(), 0700);  // as the cache's own users would make it
    if (Own_Folder(cache, false)) return cache + lock_name;
    // A cache others may write to (a group-writable ~/.cache): a folder only
    // we can enter, inside it, holds the lock instead.
    const std::string folder = cache + "/" + name;
    ::mkdir(folder.c_str(), 0700);
    return Own_Folder(folder, true) ? folder + lock_name : std::string();
}

bool Single_Instance_Lock::held_elsewhere() {
    if (fd_ >= 0) return false;
    // Whenever no lock can be had, a second window is the lesser harm.
    if (path_.empty()) {
        Report_No_Lock(program_, "no folder of the user's own to hold it");
        return false;
    }
    // Not following a planted link, not waiting on a planted FIFO, and closed
    // on exec so that a page opened in the browser does not inherit the lock.
    // Anything but the user's own plain file at the name (a FIFO, a folder, a
    // link, another user's file) sends every copy on to the same next name.
    int fd = -1;
    std::string why;
    for (int attempt = 0; attempt <= kOtherNames && fd < 0; ++attempt) {
        const std::string name = attempt == 0 ? path_ : path_ + "." + std::to_string(attempt);
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            why = name + ": " + std::strerror(errno);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            fd = -1;
            why = name + " is not the user's own file";
        }
    }
    if (fd < 0) {
        Report_No_Lock(program_, why);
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
