// Whether SDL will take Wayland, and whether the Wayland compositor offers a
// seat (the pointer and keyboard).
//
// SDL 2.26's Wayland driver dies with SIGSEGV in SDL_Init when the
// compositor has no seat (weston's headless backend, a kiosk compositor),
// closes the connection or answers with garbage, and waits forever for one
// that never answers. So the launcher asks the compositor itself before SDL
// does, over a short-lived connection of libwayland-client's own, loaded at
// run time, with a deadline on every wait.
#pragma once

#include <string>

namespace linux_host {

enum class Wayland_Seat {
    Offered,      // the compositor answered and has a seat
    Missing,      // it answered without one
    Unreachable,  // no compositor, or it closed, sent garbage or stayed silent
    No_Library,   // libwayland-client is not installed: SDL cannot use Wayland either
};

// Asks the compositor SDL would connect to; every round trip ends within
// `deadline_ms`.
Wayland_Seat Check_Wayland_Seat(int deadline_ms = 2000);

// 0 when memfd_create works, else the error it gives. Mesa's software EGL
// shares every Wayland frame through a memfd, with no fallback, and crashes
// at the first frame without one (Linux before 3.17, a seccomp filter).
int Memfd_Refusal();

// Whether SDL_Init will end up in its Wayland driver, read as SDL reads its
// settings: SDL_VIDEODRIVER is a comma list, case-insensitive; without it X11
// comes first. An X11 entry is taken when DISPLAY names a server that takes
// connections (an empty DISPLAY counts as unset), a Wayland entry when it is
// reached. When Wayland is not expected but SDL could still reach a
// compositor (its guess of X11 proved wrong), `others` gets the list without
// its Wayland entries, for SDL to use instead; else it is empty.
bool Wayland_Expected(std::string& others);

// libwayland's own messages ("error in client communication", ...) go to
// standard error only when LAUNCHER_DEBUG=1; otherwise the launcher's one
// line says what failed. Keeps the library loaded so that SDL's Wayland
// driver, which loads the same library, stays quiet too.
void Quiet_Wayland_Log();

}  // namespace linux_host
