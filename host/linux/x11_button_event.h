// Where an X11 button press or release happened, from the X event itself.
//
// SDL 2 gives a button event the pointer's position at the last motion it
// saw, not the position in the X event. A window moved under a still pointer
// (a window manager, xdotool, a script) sends no motion, so a release after
// such a move would be judged where the pointer was before it. The X event
// carries its place in the window's coordinates at that moment, which is
// what the Windows program gets with every button message. SDL passes the
// X event on as a window-system message just before its own button event.
#pragma once

#include <SDL2/SDL.h>

namespace linux_host {

struct X11_Button_Event {
    int x11_button = 0;  // 1 left, 2 middle, 3 right
    int x = 0, y = 0;    // in the window, at the event
};

// The button press or release a window-system message carries; false for any
// other message and on window systems other than X11.
bool X11_Button_Event_Of(const SDL_SysWMEvent& event, X11_Button_Event& button);

}  // namespace linux_host
