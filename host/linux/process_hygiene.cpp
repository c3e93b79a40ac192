#include "host/linux/process_hygiene.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace linux_host {

namespace {

constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";
// A path below a device can never be a socket: connecting fails at once,
// and libdbus auto-launches only when the variable is unset.
constexpr const char* kNoBus = "unix:path=/dev/null/no-session-bus";
bool bus_set_here = false;

// libdbus looks for a session bus at $XDG_RUNTIME_DIR/bus before it
// auto-launches one.
bool Runtime_Bus_Exists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void Prepare_Process() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) ::close(null);
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (std::getenv(kBusVariable) == nullptr && !Runtime_Bus_Exists()) {
        ::setenv(kBusVariable, kNoBus, 1);
        bus_set_here = true;
    }
}

std::vector<std::string> Child_Environment() {
    const std::string ours = std::string(kBusVariable) + "=" + kNoBus;
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (bus_set_here && ours == *entry) continue;
        environment.emplace_back(*entry);
    }
    return environment;
}

void Reset_Signals_For_Exec() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);
    // SIGKILL, SIGSTOP and the C library's own signals refuse; that is fine.
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace linux_host
