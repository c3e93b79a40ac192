// One copy at a time per user: an advisory lock on a file in the user's
// runtime folder. The kernel drops the lock with the process, so a copy that
// crashed or was killed never keeps the next one from starting.
#pragma once

#include <string>

namespace linux_host {

class Single_Instance_Lock {
public:
    explicit Single_Instance_Lock(std::string path);
    ~Single_Instance_Lock();
    Single_Instance_Lock(const Single_Instance_Lock&) = delete;
    Single_Instance_Lock& operator=(const Single_Instance_Lock&) = delete;

    // True when another process holds the lock. The first call that finds it
    // free takes it for the life of this object.
    bool held_elsewhere();

    // $XDG_RUNTIME_DIR/hwg2009-launcher.lock, else /tmp/hwg2009-launcher-UID.lock.
    static std::string Default_Path();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace linux_host
