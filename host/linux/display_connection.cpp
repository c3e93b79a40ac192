/*
 * Asks SDL for the window's X11 display and returns that connection's descriptor, or -1 without an
 * X11 build, window or display.
 */
#include "host/linux/display_connection.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace linux_host {

int Display_Connection_Fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the caller's SDL version is set first.
    SDL_VERSION(&info.version);
    if (::SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

}  // namespace linux_host
