#include "host/linux/wayland_seat.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/linux/report_line.h"
#include "host/linux/video_drivers.h"

namespace linux_host {

namespace {

// libwayland-client's stable C interface, declared here so that neither its
// headers nor the library are needed to build or to start the program.
struct wl_proxy;
struct wl_interface;
struct Registry_Listener {
    void (*global)(void* data, wl_proxy* registry, std::uint32_t name, const char* interface,
                   std::uint32_t version);
    void (*global_remove)(void* data, wl_proxy* registry, std::uint32_t name);
};
struct Callback_Listener {
    void (*done)(void* data, wl_proxy* callback, std::uint32_t serial);
};
constexpr std::uint32_t kDisplaySync = 0;         // wl_display.sync
constexpr std::uint32_t kDisplayGetRegistry = 1;  // wl_display.get_registry

void On_Global(void* data, wl_proxy*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void On_Global_Remove(void*, wl_proxy*, std::uint32_t) {}
void On_Done(void* data, wl_proxy*, std::uint32_t) { *static_cast<bool*>(data) = true; }

void Silent_Log(const char*, va_list) {}

struct Wayland_Library {
    void* handle = nullptr;
    wl_proxy* (*connect)(const char*) = nullptr;
    void (*disconnect)(wl_proxy*) = nullptr;
    int (*get_fd)(wl_proxy*) = nullptr;
    int (*flush)(wl_proxy*) = nullptr;
    int (*prepare_read)(wl_proxy*) = nullptr;
    int (*read_events)(wl_proxy*) = nullptr;
    void (*cancel_read)(wl_proxy*) = nullptr;
    int (*dispatch_pending)(wl_proxy*) = nullptr;
    wl_proxy* (*construct)(wl_proxy*, std::uint32_t, const wl_interface*, ...) = nullptr;
    int (*add_listener)(wl_proxy*, void (**)(void), void*) = nullptr;
    void (*destroy)(wl_proxy*) = nullptr;
    const wl_interface* registry_interface = nullptr;
    const wl_interface* callback_interface = nullptr;

    template <typename T>
    void bind(T& function, const char* name) {
        function = reinterpret_cast<T>(dlsym(handle, name));
    }

    bool load() {
        // Kept loaded: SDL's driver loads the same library, and its log
        // handler is set here.
        handle = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) return false;
        bind(connect, "wl_display_connect");
        bind(disconnect, "wl_display_disconnect");
        bind(get_fd, "wl_display_get_fd");
        bind(flush, "wl_display_flush");
        bind(prepare_read, "wl_display_prepare_read");
        bind(read_events, "wl_display_read_events");
        bind(cancel_read, "wl_display_cancel_read");
        bind(dispatch_pending, "wl_display_dispatch_pending");
        bind(construct, "wl_proxy_marshal_constructor");
        bind(add_listener, "wl_proxy_add_listener");
        bind(destroy, "wl_proxy_destroy");
        registry_interface = static_cast<const wl_interface*>(dlsym(handle, "wl_registry_interface"));
        callback_interface = static_cast<const wl_interface*>(dlsym(handle, "wl_callback_interface"));
        return connect && disconnect && get_fd && flush && prepare_read && read_events && cancel_read &&
               dispatch_pending && construct && add_listener && destroy && registry_interface &&
               callback_interface;
    }

    // wl_display_roundtrip with a deadline: a compositor that stays silent
    // fails the round trip instead of holding the program for good.
    bool roundtrip(wl_proxy* display, std::chrono::steady_clock::time_point deadline) {
        bool done = false;
        static const Callback_Listener listener{&On_Done};
        wl_proxy* callback = construct(display, kDisplaySync, callback_interface, nullptr);
        if (callback == nullptr ||
            add_listener(callback,
                         reinterpret_cast<void (**)(void)>(const_cast<Callback_Listener*>(&listener)),
                         &done) != 0) {
            if (callback != nullptr) destroy(callback);
            return false;
        }
        bool ok = true;
        while (ok && !done) {
            if (prepare_read(display) != 0) {
                ok = dispatch_pending(display) >= 0;
                continue;
            }
            // Everything queued goes out first; a compositor that does not
            // read is as good as one that does not answer.
            int flushed;
            while ((flushed = flush(display)) < 0 && errno == EAGAIN) {
                if (!wait(display, POLLOUT, deadline)) break;
            }
            if (flushed < 0 || !wait(display, POLLIN, deadline)) {
                cancel_read(display);
                ok = false;
                break;
            }
            ok = read_events(display) >= 0 && dispatch_pending(display) >= 0;
        }
        destroy(callback);
        return ok && done;
    }

    bool wait(wl_proxy* display, short events, std::chrono::steady_clock::time_point deadline) {
        pollfd fd{get_fd(display), events, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            const int n = ::poll(&fd, 1, static_cast<int>(left.count()));
            if (n > 0) return true;  // readable, or closed: reading says which
            if (n == 0 || errno != EINTR) return false;
        }
    }
};

Wayland_Library& Library() {
    static Wayland_Library library;
    static const bool loaded = library.load();
    if (loaded && !Debug_Messages_Wanted()) {
        auto set_handler = reinterpret_cast<void (*)(void (*)(const char*, va_list))>(
            dlsym(library.handle, "wl_log_set_handler_client"));
        if (set_handler != nullptr) set_handler(&Silent_Log);
    }
    return library;
}

bool Connects(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // A listening socket takes the connection at once; a full backlog counts
    // as a server that takes connections.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                           errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return connected;
}

// Whether Xlib would reach the server DISPLAY names: a local display
// ("[unix]:N[.S]") by its socket, abstract or in /tmp/.X11-unix; a display on
// another host is left for Xlib to try.
bool X_Server_Reachable() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    std::string text = display;
    if (const std::size_t slash = text.find('/'); slash != std::string::npos) text.erase(0, slash + 1);
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = text.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    std::string number = text.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract first, as Xlib tries it.
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    if (Connects(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())))
        return true;
    std::memset(address.sun_path, 0, sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    return Connects(address, static_cast<socklen_t>(sizeof address));
}

// Whether libwayland would find a compositor's socket to connect to (what
// SDL's Wayland driver checks before it is tried).
bool Wayland_Socket_Present() {
    if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket != nullptr && *socket != '\0') return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string path = name != nullptr && *name != '\0' ? name : "wayland-0";
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') return false;
        path = std::string(runtime) + "/" + path;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void Quiet_Wayland_Log() { (void)Library(); }

Wayland_Seat Check_Wayland_Seat(int deadline_ms) {
    Wayland_Library& wl = Library();
    if (wl.handle == nullptr || wl.connect == nullptr) return Wayland_Seat::No_Library;
    if (wl.registry_interface == nullptr || wl.callback_interface == nullptr)
        return Wayland_Seat::Unreachable;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    wl_proxy* display = wl.connect(nullptr);
    if (display == nullptr) return Wayland_Seat::Unreachable;
    static const Registry_Listener listener{&On_Global, &On_Global_Remove};
    bool seat = false;
    Wayland_Seat answer = Wayland_Seat::Unreachable;
    wl_proxy* registry = wl.construct(display, kDisplayGetRegistry, wl.registry_interface, nullptr);
    // The registry announces every global before the reply to a sync that
    // follows it.
    if (registry != nullptr &&
        wl.add_listener(registry,
                        reinterpret_cast<void (**)(void)>(const_cast<Registry_Listener*>(&listener)),
                        &seat) == 0 &&
        wl.roundtrip(display, deadline))
        answer = seat ? Wayland_Seat::Offered : Wayland_Seat::Missing;
    if (registry != nullptr) wl.destroy(registry);
    wl.disconnect(display);
    return answer;
}

int Memfd_Refusal() {
    // The system call itself: the program's own memfd_create may be a
    // stand-in (glibc_floor/bridges.cpp) with answers of its own.
    const long fd = ::syscall(SYS_memfd_create, "launcher-probe", MFD_CLOEXEC);
    if (fd < 0) return errno;
    ::close(static_cast<int>(fd));
    return 0;
}

bool Wayland_Expected(std::string& others) {
    // SDL 2 without a request: X11 first, then Wayland.
    const std::vector<std::string> drivers = Requested_Video_Drivers().value_or(
        std::vector<std::string>{"x11", "wayland"});
    bool expected = false;
    bool decided = false;
    bool listed = false;
    others.clear();
    for (const std::string& entry : drivers) {
        if (entry == "wayland") {
            listed = true;
            if (!decided && Wayland_Socket_Present()) expected = decided = true;
            continue;
        }
        if (!others.empty()) others += ',';
        others += entry;
        // Any other driver SDL takes when it opens; X11 when its server answers.
        if (!decided && (entry != "x11" || X_Server_Reachable())) decided = true;
    }
    // Only a compositor SDL could stumble into needs keeping out.
    if (expected || !listed || !Wayland_Socket_Present()) others.clear();
    return expected;
}

}  // namespace linux_host
