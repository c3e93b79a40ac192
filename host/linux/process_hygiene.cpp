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
// "NAME=VALUE" of every variable set here for the launcher's own use, which
// the programs it starts must not inherit.
std::vector<std::string>& Own_Settings() {
    static std::vector<std::string> settings;
    return settings;
}
// "NAME=VALUE" of the user's settings replaced for the launcher's own use,
// which the programs it starts get back.
std::vector<std::string>& Replaced_Settings() {
    static std::vector<std::string> settings;
    return settings;
}

void Replace_Variable(const char* name, const char* value) {
    const char* before = std::getenv(name);
    if (before != nullptr && std::strcmp(before, value) == 0) return;
    std::string original = before != nullptr ? std::string(name) + "=" + before : std::string();
    // Replacing the launcher's own setting again: the user's stays recorded.
    for (const std::string& own : Own_Settings())
        if (own == original) original.clear();
    if (::setenv(name, value, 1) != 0) return;
    Own_Settings().push_back(std::string(name) + "=" + value);
    if (!original.empty()) Replaced_Settings().push_back(original);
}

// libdbus looks for a session bus at $XDG_RUNTIME_DIR/bus before it
// auto-launches one.
bool Runtime_Bus_Exists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

std::string Bus_Addresses_Without(const std::string& addresses, std::initializer_list<const char*> transports) {
    std::string kept;
    std::size_t start = 0;
    while (start <= addresses.size()) {
        std::size_t end = addresses.find(';', start);
        if (end == std::string::npos) end = addresses.size();
        const std::string entry = addresses.substr(start, end - start);
        start = end + 1;
        bool dropped = entry.empty();
        for (const char* transport : transports) dropped = dropped || entry.rfind(transport, 0) == 0;
        if (!dropped) kept += (kept.empty() ? "" : ";") + entry;
    }
    return kept;
}

void Prepare_Process() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) ::close(null);
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (const char* bus = std::getenv(kBusVariable); bus != nullptr) {
        // `autolaunch:` starts a bus launcher and a daemon that outlive the launcher.
        const std::string kept = Bus_Addresses_Without(bus, {"autolaunch:"});
        if (kept != bus) Replace_Variable(kBusVariable, kept.empty() ? kNoBus : kept.c_str());
    } else if (!Runtime_Bus_Exists()) {
        Set_Own_Variable(kBusVariable, kNoBus);
    }
}

void Replace_Own_Variable(const char* name, const char* value) { Replace_Variable(name, value); }

bool Session_Bus_Hidden() {
    const char* bus = std::getenv(kBusVariable);
    return bus != nullptr && std::strcmp(bus, kNoBus) == 0;
}

void Set_Own_Variable(const char* name, const char* value) {
    if (std::getenv(name) != nullptr) return;  // the user's own setting stands
    if (::setenv(name, value, 1) == 0) Own_Settings().push_back(std::string(name) + "=" + value);
}

std::vector<std::string> Child_Environment() {
    const std::vector<std::string>& ours = Own_Settings();
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        bool own = false;
        for (const std::string& setting : ours) own = own || setting == *entry;
        if (!own) environment.emplace_back(*entry);
    }
    for (const std::string& setting : Replaced_Settings()) environment.push_back(setting);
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
