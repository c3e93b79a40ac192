#include "host/linux/wayland_seat.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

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
constexpr std::uint32_t kDisplayGetRegistry = 1;  // wl_display.get_registry

void On_Global(void* data, wl_proxy*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void On_Global_Remove(void*, wl_proxy*, std::uint32_t) {}

}  // namespace

Wayland_Seat Check_Wayland_Seat() {
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return Wayland_Seat::Unknown;
    auto connect = reinterpret_cast<wl_proxy* (*)(const char*)>(dlsym(library, "wl_display_connect"));
    auto disconnect = reinterpret_cast<void (*)(wl_proxy*)>(dlsym(library, "wl_display_disconnect"));
    auto roundtrip = reinterpret_cast<int (*)(wl_proxy*)>(dlsym(library, "wl_display_roundtrip"));
    auto construct = reinterpret_cast<wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, ...)>(
        dlsym(library, "wl_proxy_marshal_constructor"));
    auto add_listener = reinterpret_cast<int (*)(wl_proxy*, void (**)(void), void*)>(
        dlsym(library, "wl_proxy_add_listener"));
    auto destroy = reinterpret_cast<void (*)(wl_proxy*)>(dlsym(library, "wl_proxy_destroy"));
    auto registry_interface = static_cast<const wl_interface*>(dlsym(library, "wl_registry_interface"));
    Wayland_Seat answer = Wayland_Seat::Unknown;
    if (connect != nullptr && disconnect != nullptr && roundtrip != nullptr && construct != nullptr &&
        add_listener != nullptr && destroy != nullptr && registry_interface != nullptr) {
        if (wl_proxy* display = connect(nullptr)) {
            static const Registry_Listener listener{&On_Global, &On_Global_Remove};
            bool seat = false;
            wl_proxy* registry = construct(display, kDisplayGetRegistry, registry_interface, nullptr);
            if (registry != nullptr &&
                add_listener(registry, reinterpret_cast<void (**)(void)>(const_cast<Registry_Listener*>(&listener)),
                             &seat) == 0 &&
                roundtrip(display) >= 0)
                answer = seat ? Wayland_Seat::Offered : Wayland_Seat::Missing;
            if (registry != nullptr) destroy(registry);
            disconnect(display);
        }
    }
    dlclose(library);
    return answer;
}

}  // namespace linux_host
