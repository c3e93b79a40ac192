#include "host/linux/title_bar_boxes.h"

// Only this file sees SDL's window-system structures (and with them Xlib's
// types and macros).
#include <SDL2/SDL_syswm.h>

#include <string>

#include "host/linux/shared_library.h"

namespace linux_host {

bool Ask_For_Close_Box_Only(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return false;
    if (info.subsystem != SDL_SYSWM_X11) return true;  // nothing to ask elsewhere
    // libX11 is SDL's own, already mapped by its X11 driver: never linked.
    std::string error;
    void* x11 = Open_Library("libX11.so.6", error);
    if (x11 == nullptr) return false;
    decltype(&::XInternAtom) intern_atom = nullptr;
    decltype(&::XChangeProperty) change_property = nullptr;
    decltype(&::XFlush) flush = nullptr;
    bool done = false;
    if (Bind_Function(x11, "XInternAtom", intern_atom, error) &&
        Bind_Function(x11, "XChangeProperty", change_property, error) &&
        Bind_Function(x11, "XFlush", flush, error)) {
        Display* display = info.info.x11.display;
        const Atom hints_atom = intern_atom(display, "_MOTIF_WM_HINTS", False);
        // flags, functions, decorations, input mode, status: 32-bit items,
        // which Xlib takes as longs.
        long hints[5] = {kMotifHintsFlags, kMotifFunctions, kMotifDecorations, 0, 0};
        change_property(display, info.info.x11.window, hints_atom, hints_atom, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 5);
        flush(display);
        done = true;
    }
    ::dlclose(x11);
    return done;
#else
    (void)window;
    return true;
#endif
}

}  // namespace linux_host
