/*
 * Loading has nothing to do: each member is initialised at its declaration.
 */
#include "host/linux/sdl_library.h"

namespace linux_host {

bool Sdl_Library::load(std::string&) { return true; }

}  // namespace linux_host
