// The file descriptor of SDL's connection to the display server, for a
// loop that waits on it beside other descriptors.
#pragma once

struct SDL_Window;

namespace linux_host {

// The X11 connection's descriptor, or -1 when the window is not on X11 or
// SDL does not say. Kept apart because SDL's window-manager header brings
// Xlib's macros (None, Status, ...) with it.
int Display_Connection_Fd(SDL_Window* window);

}  // namespace linux_host
