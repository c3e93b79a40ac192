#include "host/linux/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <memory>

namespace linux_host {

std::string Current_Drive_Root() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return "/";
    std::string path = cwd.get();
    struct stat here {};
    if (::stat(path.c_str(), &here) != 0) return "/";
    // Climb while the parent lies on the same file system.
    while (path != "/") {
        const std::size_t slash = path.find_last_of('/');
        const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != here.st_dev) break;
        path = parent;
    }
    return path;
}

namespace {

// The entry of `folder` named `name` without regard to case, or `name` itself.
std::string Match_Case(const std::string& folder, const std::string& name) {
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Closer> dir(::opendir(folder.c_str()));
    if (!dir) return name;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) return entry->d_name;
    }
    return name;
}

}  // namespace

std::string Native_Path(const std::string& windows_path) {
    std::string path = windows_path;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!windows_path.empty() && windows_path[0] == '\\') {
        const std::string root = Current_Drive_Root();
        if (root != "/") path.insert(0, root);
    }
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0) return path;

    const bool absolute = path.front() == '/';
    std::string matched;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const std::string folder = matched.empty() ? (absolute ? "/" : ".") : matched;
            if (!matched.empty() || absolute) matched.push_back('/');
            matched.append(Match_Case(folder, path.substr(start, end - start)));
        }
        start = end + 1;
    }
    return matched;
}

namespace {

constexpr const char* kTemporaryLetters = "0123456789abcdefghijklmnopqrstuv";
constexpr std::size_t kTemporaryLetterCount = 6;
// A temporary name this old was left by a copy that died before renaming
// it: writing one takes milliseconds.
constexpr time_t kStaleSeconds = 60;

// Removes what a copy killed between writing and renaming left beside
// `path`: names of the form path.xxxxxx this program makes, plain files of
// the user's own, a minute old. Anything else stays.
void Remove_Stale_Temporaries(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    struct Close_Dir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Close_Dir> dir(::opendir(folder.c_str()));
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryLetterCount ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of(kTemporaryLetters, prefix.size()) != std::string::npos)
            continue;
        struct stat st {};
        const int at = ::dirfd(dir.get());
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_nlink != 1 || now - st.st_mtime < kStaleSeconds)
            continue;
        ::unlinkat(at, name.c_str(), 0);
    }
}

// A new owner-only file beside `path`, under a name nobody can have planted
// a link at; -1 when none can be made.
int Create_Beside(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        name = path + ".";
        for (unsigned char byte : random) name += kTemporaryLetters[byte % 32];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool Write_All(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool Write_Text_File_Safely(const std::string& path, const std::vector<std::string>& lines) {
    // Our own earlier marker is replaced; anything else at the path (a link,
    // a folder, another user's file, a file with other names) is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    // The marker is whole or absent: written under another name, then renamed
    // over the path, so a full disk or a crash never leaves part of one. A
    // name a killed copy left is taken away now.
    Remove_Stale_Temporaries(path);
    std::string temporary;
    const int fd = Create_Beside(path, temporary);
    if (fd < 0) return false;
    std::string content;
    for (const std::string& line : lines) content += line + "\r\n";
    const bool written = Write_All(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace linux_host
