#include "host/linux/sdl_library.h"

#include <dlfcn.h>

namespace linux_host {

bool Sdl_Library::load(std::string& error) {
    if (sdl_ != nullptr && image_ != nullptr) return true;
    sdl_ = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (sdl_ == nullptr) {
        error = ::dlerror();
        return false;
    }
    image_ = ::dlopen("libSDL2_image-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (image_ == nullptr) {
        error = ::dlerror();
        return false;
    }
    bool complete = true;
#define LAUNCHER_RESOLVE(library, name)                                          \
    name = reinterpret_cast<decltype(name)>(::dlsym(library, #name));          \
    if (name == nullptr) {                                                      \
        error = "missing " #name;                                               \
        complete = false;                                                       \
    }
#define LAUNCHER_RESOLVE_SDL(name) LAUNCHER_RESOLVE(sdl_, name)
#define LAUNCHER_RESOLVE_IMG(name) LAUNCHER_RESOLVE(image_, name)
    LAUNCHER_SDL_FUNCTIONS(LAUNCHER_RESOLVE_SDL)
    LAUNCHER_IMG_FUNCTIONS(LAUNCHER_RESOLVE_IMG)
#undef LAUNCHER_RESOLVE_IMG
#undef LAUNCHER_RESOLVE_SDL
#undef LAUNCHER_RESOLVE
    return complete;
}

}  // namespace linux_host
