#include "host/linux/sdl_library.h"

#include "host/linux/shared_library.h"

namespace linux_host {

bool Sdl_Library::load(std::string& error) {
    if (sdl_ != nullptr && image_ != nullptr) return true;
    sdl_ = Open_Library("libSDL2-2.0.so.0", error);
    if (sdl_ == nullptr) return false;
    image_ = Open_Library("libSDL2_image-2.0.so.0", error);
    if (image_ == nullptr) return false;
    bool complete = true;
#define LAUNCHER_RESOLVE(library, name) complete = Bind_Function(library, #name, name, error) && complete;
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
