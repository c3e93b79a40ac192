// The window's accessible tree on the AT-SPI bus, through ATK and its
// bridge: an application whose one child is the window's frame, whose
// children are the engine's accessible children (host::Accessible_Children).
//
// Nothing of it is loaded unless assistive technology listens
// (accessibility_bus.h). While it runs, the bridge talks D-Bus through
// GLib's main context, so the window's event loop waits in GLib, on the bus
// and on the display's connection at once (Wait_For_Input).
#pragma once

#include <cstddef>
#include <memory>

#include "host/engine/backend.h"
#include <SDL2/SDL.h>

namespace host {
class Engine;
}

namespace linux_host {

class Atk_Bridge {
public:
    // Joins the accessibility bus when one listens; nullptr otherwise,
    // quietly, having loaded at most libdbus to ask. One per process: ATK
    // has one root.
    static std::unique_ptr<Atk_Bridge> Start(host::Engine& engine, SDL_Window* window);

    Atk_Bridge() = default;
    Atk_Bridge(const Atk_Bridge&) = delete;
    Atk_Bridge& operator=(const Atk_Bridge&) = delete;
    // Leaves the bus (the application disappears from the desktop).
    virtual ~Atk_Bridge() = default;

    // Blocks until the display has input or the bus was served (a request
    // answered, an action run). SDL's queue must be empty when called.
    virtual void Wait_For_Input() = 0;
    // Tells assistive technology that the keyboard focus moved or that a
    // control's state changed.
    virtual void Announce(host::Backend::AccessibleEvent event, std::size_t control) = 0;
    // The window gained or lost the input focus: the frame is activated
    // (and the focused control announced again) or deactivated, as a
    // toolkit's window is. Repeats of the same state are ignored.
    virtual void Window_Focus(bool has_focus) = 0;
    // Hands a key press or release to assistive technology's key listeners
    // before the window acts on it; true when one of them consumed it (a
    // screen reader's own command), and the window must then ignore it.
    virtual bool Key(const SDL_KeyboardEvent& key) = 0;
};

}  // namespace linux_host
