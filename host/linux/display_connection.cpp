#include "host/linux/display_connection.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

namespace linux_host {

int Display_Connection_Fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL is loaded by now; this only finds it again.
    void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (sdl == nullptr) return -1;
    const auto get_info = reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(::dlsym(sdl, "SDL_GetWindowWMInfo"));
    ::dlclose(sdl);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (get_info == nullptr || get_info(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

}  // namespace linux_host
