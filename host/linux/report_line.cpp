#include "host/linux/report_line.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace linux_host {

namespace {

// A write to a pipe of at most this many bytes goes in whole or waits; poll
// saying it can be written means it goes in whole.
constexpr std::size_t kAtomicWrite = PIPE_BUF;

}  // namespace

void Report_Line(const std::string& line) {
    std::string text = line.substr(0, kAtomicWrite - 1) + "\n";
    // Standard error's file description is shared with whoever started us,
    // so it is not switched to non-blocking: the line goes only when it can
    // go at once, and is dropped otherwise.
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&out, 1, 0)) < 0 && errno == EINTR) {
    }
    if (ready != 1 || (out.revents & POLLOUT) == 0) return;
    ssize_t n;
    while ((n = ::write(STDERR_FILENO, text.data(), text.size())) < 0 && errno == EINTR) {
    }
}

bool Debug_Messages_Wanted() {
    const char* debug = std::getenv("LAUNCHER_DEBUG");
    return debug != nullptr && std::strcmp(debug, "1") == 0;
}

}  // namespace linux_host
