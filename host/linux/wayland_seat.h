// Whether a Wayland compositor offers a seat (the pointer and keyboard).
//
// SDL 2.26's Wayland driver dies with SIGSEGV in SDL_Init when the
// compositor has no seat (weston's headless backend, a kiosk compositor), so
// the launcher asks the compositor itself before SDL does, over a short-lived
// connection of libwayland-client's own, loaded at run time.
#pragma once

namespace linux_host {

enum class Wayland_Seat { Offered, Missing, Unknown };

// Unknown when libwayland-client or the compositor cannot be reached (SDL
// then says why itself).
Wayland_Seat Check_Wayland_Seat();

}  // namespace linux_host
