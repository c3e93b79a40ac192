/*
 * Opens GLib, GObject, ATK and the AT-SPI bridge by name and binds each function the header lists
 * into the struct's matching pointer. It reports success only when every library and every
 * function was found.
 */
#include "host/linux/atk_library.h"

#include "host/linux/shared_library.h"

namespace linux_host {

bool Atk_Library::load(std::string& error) {
    // bridge_ is set only after a complete bind, so it marks a finished load; after a failed load,
    // a later call opens the libraries again.
    if (bridge_ != nullptr) return true;
    glib_ = Open_Library("libglib-2.0.so.0", error);
    if (glib_ == nullptr) return false;
    gobject_ = Open_Library("libgobject-2.0.so.0", error);
    if (gobject_ == nullptr) return false;
    atk_ = Open_Library("libatk-1.0.so.0", error);
    if (atk_ == nullptr) return false;
    void* bridge = Open_Library("libatk-bridge-2.0.so.0", error);
    if (bridge == nullptr) return false;
    bool complete = true;
// The bind is placed before `&& complete`, so it is tried for every name even after an earlier one
// failed.
#define LAUNCHER_RESOLVE(library, name) complete = Bind_Function(library, #name, name, error) && complete;
#define LAUNCHER_RESOLVE_GLIB(name) LAUNCHER_RESOLVE(glib_, name)
#define LAUNCHER_RESOLVE_GOBJECT(name) LAUNCHER_RESOLVE(gobject_, name)
#define LAUNCHER_RESOLVE_ATK(name) LAUNCHER_RESOLVE(atk_, name)
#define LAUNCHER_RESOLVE_BRIDGE(name) LAUNCHER_RESOLVE(bridge, name)
    LAUNCHER_GLIB_FUNCTIONS(LAUNCHER_RESOLVE_GLIB)
    LAUNCHER_GOBJECT_FUNCTIONS(LAUNCHER_RESOLVE_GOBJECT)
    LAUNCHER_ATK_FUNCTIONS(LAUNCHER_RESOLVE_ATK)
    LAUNCHER_ATK_BRIDGE_FUNCTIONS(LAUNCHER_RESOLVE_BRIDGE)
#undef LAUNCHER_RESOLVE_BRIDGE
#undef LAUNCHER_RESOLVE_ATK
#undef LAUNCHER_RESOLVE_GOBJECT
#undef LAUNCHER_RESOLVE_GLIB
#undef LAUNCHER_RESOLVE
    if (complete) bridge_ = bridge;
    return complete;
}

}  // namespace linux_host
