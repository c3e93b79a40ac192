// One copy at a time per user: an advisory lock on a file in a folder only
// the user can write to. The kernel drops the lock with the process, so a
// copy that crashed or was killed never keeps the next one from starting.
#pragma once

#include <string>

namespace linux_host {

class Single_Instance_Lock {
public:
    // `program` starts the line that says no lock could be had.
    Single_Instance_Lock(std::string path, std::string program);
    ~Single_Instance_Lock();
    Single_Instance_Lock(const Single_Instance_Lock&) = delete;
    Single_Instance_Lock& operator=(const Single_Instance_Lock&) = delete;

    // True when another process holds the lock. The first call that finds it
    // free takes it for the life of this object. Something else at the
    // lock's name (a FIFO, a folder, a link, another user's file) makes every
    // copy use the next of a few other names. A lock that cannot be had at
    // all counts as free, and one line on standard error says so.
    bool held_elsewhere();

    // NAME.lock in $XDG_RUNTIME_DIR when that is the user's own with mode
    // 0700, else in $XDG_CACHE_HOME or ~/.cache (made if missing) when that
    // is the user's own and no one else can write to it, else in a 0700
    // folder NAME of the user's own made inside that cache folder; empty when
    // none of these can be had, or NAME is empty or not a plain file name.
    static std::string Default_Path(const std::string& name);

private:
    std::string path_;
    std::string program_;
    int fd_ = -1;
};

}  // namespace linux_host
