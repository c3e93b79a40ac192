#include "host/linux/accessibility_bus.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

#include "host/linux/process_hygiene.h"
#include "host/linux/report_line.h"

namespace linux_host {

namespace {

// A bus that takes longer than this to answer one question is not worth
// the bridge's time.
constexpr int kReplyTimeoutMs = 1000;

// clang-format off: one X(name) entry a line, as the loader reads them.
#define LAUNCHER_DBUS_FUNCTIONS(X)               \
    X(dbus_error_init)                           \
    X(dbus_error_free)                           \
    X(dbus_connection_open_private)              \
    X(dbus_bus_register)                         \
    X(dbus_connection_close)                     \
    X(dbus_connection_unref)                     \
    X(dbus_message_new_method_call)              \
    X(dbus_message_append_args)                  \
    X(dbus_message_set_auto_start)               \
    X(dbus_connection_send_with_reply_and_block) \
    X(dbus_message_unref)                        \
    X(dbus_message_iter_init)                    \
    X(dbus_message_iter_get_arg_type)            \
    X(dbus_message_iter_recurse)                 \
    X(dbus_message_iter_get_basic)
// clang-format on

struct Dbus_Library {
#define LAUNCHER_DECLARE(name) decltype(&::name) name = nullptr;
    LAUNCHER_DBUS_FUNCTIONS(LAUNCHER_DECLARE)
#undef LAUNCHER_DECLARE

    bool load() {
        // The bridge links libdbus too, so loading it here costs nothing more
        // when the answer is yes.
        void* library = ::dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) return false;
        bool complete = true;
#define LAUNCHER_RESOLVE(name)                                        \
    name = reinterpret_cast<decltype(name)>(::dlsym(library, #name)); \
    complete = complete && name != nullptr;
        LAUNCHER_DBUS_FUNCTIONS(LAUNCHER_RESOLVE)
#undef LAUNCHER_RESOLVE
        return complete;
    }
};

class Session_Bus {
public:
    Session_Bus(Dbus_Library& dbus, const char* address) : dbus_(dbus) {
        DBusError error;
        dbus_.dbus_error_init(&error);
        // Private: libdbus's shared session connection would outlive this
        // question and be what SDL or the bridge find later.
        connection_ = dbus_.dbus_connection_open_private(address, &error);
        if (connection_ != nullptr && !dbus_.dbus_bus_register(connection_, &error)) Close();
        dbus_.dbus_error_free(&error);
    }
    ~Session_Bus() { Close(); }
    Session_Bus(const Session_Bus&) = delete;
    Session_Bus& operator=(const Session_Bus&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // Calls a method of the accessibility service with no arguments or two
    // strings, and reads the reply's first argument (unwrapped from a
    // variant) when it has `type`. Never activates the service.
    template <typename Read>
    bool Call(const char* interface, const char* method, const char* first, const char* second, int type,
              Read read) {
        DBusMessage* message = dbus_.dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", interface,
                                                                  method);
        if (message == nullptr) return false;
        dbus_.dbus_message_set_auto_start(message, FALSE);
        if (first != nullptr)
            dbus_.dbus_message_append_args(message, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second,
                                           DBUS_TYPE_INVALID);
        DBusError error;
        dbus_.dbus_error_init(&error);
        DBusMessage* reply = dbus_.dbus_connection_send_with_reply_and_block(connection_, message,
                                                                             kReplyTimeoutMs, &error);
        dbus_.dbus_message_unref(message);
        dbus_.dbus_error_free(&error);
        if (reply == nullptr) return false;
        bool found = false;
        DBusMessageIter iter;
        if (dbus_.dbus_message_iter_init(reply, &iter)) {
            DBusMessageIter inner;
            if (dbus_.dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
                dbus_.dbus_message_iter_recurse(&iter, &inner);
                iter = inner;
            }
            if (dbus_.dbus_message_iter_get_arg_type(&iter) == type) {
                read(iter);  // the reply owns what it reads
                found = true;
            }
        }
        dbus_.dbus_message_unref(reply);
        return found;
    }

    bool Status(const char* property) {
        dbus_bool_t on = FALSE;
        Call(DBUS_INTERFACE_PROPERTIES, "Get", "org.a11y.Status", property, DBUS_TYPE_BOOLEAN,
             [&](DBusMessageIter& iter) { dbus_.dbus_message_iter_get_basic(&iter, &on); });
        return on != FALSE;
    }

    std::string Address() {
        std::string address;
        Call("org.a11y.Bus", "GetAddress", nullptr, nullptr, DBUS_TYPE_STRING, [&](DBusMessageIter& iter) {
            const char* text = nullptr;
            dbus_.dbus_message_iter_get_basic(&iter, &text);
            if (text != nullptr) address = text;
        });
        return address;
    }

private:
    void Close() {
        if (connection_ == nullptr) return;
        dbus_.dbus_connection_close(connection_);
        dbus_.dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

    Dbus_Library& dbus_;
    DBusConnection* connection_ = nullptr;
};

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The session bus libdbus would join: the variable, else the runtime
// folder's socket; empty when there is none (or only the launcher's own
// stand-in for none).
std::string Session_Address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return Session_Bus_Hidden() ? std::string() : std::string(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? "unix:path=" + socket : std::string();
}

// In the probing process: one line with the accessibility bus's address ("A"
// and the address, empty when there is none to join).
void Probe(int out) {
    const auto say = [out](const std::string& line) {
        const std::string text = line + "\n";
        (void)!::write(out, text.data(), text.size());
    };
    Dbus_Library dbus;
    const std::string session_address = Session_Address();
    const bool loaded = dbus.load();
    std::unique_ptr<Session_Bus> session;
    if (loaded && !session_address.empty()) {
        session = std::make_unique<Session_Bus>(dbus, session_address.c_str());
        if (!session->connected()) session.reset();
    }
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    if (!loaded || (no_bridge != nullptr && std::atoi(no_bridge) == 1)) return say("A");
    std::string address;
    if (Set("AT_SPI_BUS_ADDRESS")) {
        address = std::getenv("AT_SPI_BUS_ADDRESS");
    } else if (session && (session->Status("IsEnabled") || session->Status("ScreenReaderEnabled"))) {
        address = session->Address();
    }
    session.reset();
    // The bridge joins in the launcher's own process, where a program libdbus
    // starts for the bus (`unixexec:`, `autolaunch:`'s bus launcher and
    // daemon) would outlive the window: such addresses count as none.
    address = Bus_Addresses_Without(address, {"autolaunch:", "unixexec:"});
    // The bridge complains on standard error about a bus it cannot join, and
    // waits for good on one that does not answer: it gets only a bus that
    // answered here.
    if (address.empty() || !Session_Bus(dbus, address.c_str()).connected()) address.clear();
    say("A" + address);
}

// The probe runs in a process of its own: libdbus waits without a deadline
// on a bus that accepts and never answers (a silent socket, a stopped
// daemon), and only a process can be stopped from outside. It is started
// before SDL_Init, while the launcher has no threads, in a process group of
// its own, which is killed at the deadline, once the answer came and when
// the launcher ends: what libdbus starts for a bus (`unixexec:`) goes too.
class Bus_Probe {
public:
    Bus_Probe() : start_(std::chrono::steady_clock::now()) {
        const bool needed = !Session_Address().empty() || Set("AT_SPI_BUS_ADDRESS");
        if (!needed) {
            Answer_With("A");
            return;
        }
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            Answer_With("A");
            return;
        }
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(0);
            // Nothing of the launcher's (the instance lock above all) stays
            // open in the probe, and libdbus's messages go nowhere.
            const long open_max = std::min(::sysconf(_SC_OPEN_MAX), 4096L);
            for (int fd = 3; fd < open_max; ++fd)
                if (fd != pipe_fds[1]) ::close(fd);
            if (!Debug_Messages_Wanted()) {
                const int null = ::open("/dev/null", O_RDWR);
                if (null >= 0) {
                    ::dup2(null, STDOUT_FILENO);
                    ::dup2(null, STDERR_FILENO);
                }
            }
            Probe(pipe_fds[1]);
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        if (child_ < 0) {
            ::close(pipe_fds[0]);
            Answer_With("A");
            return;
        }
        // Set on both sides: whichever runs first, the group exists before
        // the probe starts anything.
        ::setpgid(child_, child_);
        from_child_ = pipe_fds[0];
    }
    ~Bus_Probe() { Stop(); }
    Bus_Probe(const Bus_Probe&) = delete;
    Bus_Probe& operator=(const Bus_Probe&) = delete;

    // Whether the answer came, or never will (the probe ended or its time is
    // up), without waiting.
    bool Answered(int deadline_ms) {
        Answer(deadline_ms, false);
        return answered_ || from_child_ < 0;
    }

    // The probe's line, waiting until `deadline_ms` after the probe started;
    // empty when it did not come in time (the probe is then stopped). With
    // `wait` false, only what has come so far; the probe is stopped once the
    // deadline has passed all the same.
    std::string Answer(int deadline_ms, bool wait = true) {
        const auto deadline = start_ + std::chrono::milliseconds(deadline_ms);
        while (!answered_ && from_child_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd in{from_child_, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&in, 1, wait ? static_cast<int>(left.count()) : 0)
                                               : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0 && !wait && left.count() > 0) break;
            if (ready <= 0) {
                Stop();
                break;
            }
            char chunk[512];
            const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Stop();
                break;
            }
            pending_.append(chunk, static_cast<std::size_t>(n));
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                Answer_With(pending_.substr(0, end));
                Stop();
            }
        }
        return answer_;
    }

    // Ends the probe and everything in its process group. The probe is
    // reaped only after the group was killed, so its id (the group's) cannot
    // have been given to another process yet.
    void Stop() {
        if (from_child_ >= 0) ::close(from_child_);
        from_child_ = -1;
        if (child_ > 0) {
            ::kill(-child_, SIGKILL);
            ::kill(child_, SIGKILL);
            while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        child_ = -1;
    }

private:
    void Answer_With(std::string line) {
        answer_ = std::move(line);
        answered_ = true;
    }

    std::chrono::steady_clock::time_point start_;
    pid_t child_ = -1;
    int from_child_ = -1;
    std::string pending_;
    bool answered_ = false;
    std::string answer_;
};

// From the probe's start: a bus that takes longer to answer is not worth
// the window's time (the window runs meanwhile, without the bridge).
constexpr int kAccessibilityDeadlineMs = 2000;

bool g_probe_started = false;

Bus_Probe& The_Probe() {
    static Bus_Probe probe;
    g_probe_started = true;
    return probe;
}

}  // namespace

void Start_Bus_Probe() { (void)The_Probe(); }

void Stop_Bus_Probe() {
    if (g_probe_started) The_Probe().Stop();
}

bool Accessibility_Bus_Answered() { return The_Probe().Answered(kAccessibilityDeadlineMs); }

std::string Accessibility_Bus_Address() {
    const std::string line = The_Probe().Answer(kAccessibilityDeadlineMs);
    return line.size() > 1 && line[0] == 'A' ? line.substr(1) : std::string();
}

}  // namespace linux_host
