// GLib, GObject, ATK and ATK's AT-SPI bridge, loaded only when assistive
// technology listens.
//
// Linking them would put a dozen more libraries on every start, silenced or
// not, for the few users who run a screen reader. As with SDL, the functions
// are declared by the libraries' own headers and looked up by name, so each
// call is checked against the real signature.
#pragma once

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib-unix.h>
#include <glib-object.h>

#include <string>

namespace linux_host {

struct Atk_Library {
    // clang-format off: one X(name) entry a line, as the loader reads them.
#define LAUNCHER_GLIB_FUNCTIONS(X) \
    X(g_main_context_iteration)    \
    X(g_idle_add)                  \
    X(g_timeout_add)               \
    X(g_unix_fd_add)               \
    X(g_source_remove)
#define LAUNCHER_GOBJECT_FUNCTIONS(X) \
    X(g_type_register_static)         \
    X(g_type_add_interface_static)    \
    X(g_type_from_name)               \
    X(g_type_fundamental)             \
    X(g_type_class_ref)               \
    X(g_type_class_peek)              \
    X(g_type_class_peek_parent)       \
    X(g_type_default_interface_peek)  \
    X(g_object_new)                   \
    X(g_object_ref)                   \
    X(g_object_unref)                 \
    X(g_signal_lookup)                \
    X(g_signal_add_emission_hook)     \
    X(g_signal_remove_emission_hook)  \
    X(g_signal_emit_by_name)
#define LAUNCHER_ATK_FUNCTIONS(X)     \
    X(atk_object_get_type)            \
    X(atk_util_get_type)              \
    X(atk_component_get_type)         \
    X(atk_action_get_type)            \
    X(atk_image_get_type)             \
    X(atk_window_get_type)            \
    X(atk_object_set_name)            \
    X(atk_object_set_description)     \
    X(atk_object_set_role)            \
    X(atk_object_set_parent)          \
    X(atk_object_notify_state_change) \
    X(atk_state_set_new)              \
    X(atk_state_set_add_state)
#define LAUNCHER_ATK_BRIDGE_FUNCTIONS(X) \
    X(atk_bridge_adaptor_init)           \
    X(atk_bridge_adaptor_cleanup)
    // clang-format on

#define LAUNCHER_DECLARE(name) decltype(&::name) name = nullptr;
    LAUNCHER_GLIB_FUNCTIONS(LAUNCHER_DECLARE)
    LAUNCHER_GOBJECT_FUNCTIONS(LAUNCHER_DECLARE)
    LAUNCHER_ATK_FUNCTIONS(LAUNCHER_DECLARE)
    LAUNCHER_ATK_BRIDGE_FUNCTIONS(LAUNCHER_DECLARE)
#undef LAUNCHER_DECLARE

    // Loads the four libraries; false (with `error` set) when any of them or
    // of their functions is missing. They stay loaded: GLib's types cannot
    // be unregistered.
    bool load(std::string& error);

private:
    void* glib_ = nullptr;
    void* gobject_ = nullptr;
    void* atk_ = nullptr;
    void* bridge_ = nullptr;
};

}  // namespace linux_host
