/*
 * Returns $HOME, else the real user's password-database folder through getpwuid_r, starting with
 * sysconf's suggested buffer or 1024 bytes.
 */
#include "host/linux/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace linux_host {

std::string Home_Folder() {
    if (const char* home = std::getenv("HOME")) return home;
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer is too small: it doubles up to 1 MiB, past which the lookup
        // yields an empty string.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr && found->pw_dir != nullptr ? found->pw_dir : "";
    }
}

}  // namespace linux_host
