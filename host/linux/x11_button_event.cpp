#include "host/linux/x11_button_event.h"

// Only this file and title_bar_boxes.cpp see SDL's window-system structures
// (and with them Xlib's types and macros).
#include <SDL2/SDL_syswm.h>

namespace linux_host {

bool X11_Button_Event_Of(const SDL_SysWMEvent& event, X11_Button_Event& button) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const SDL_SysWMmsg* msg = event.msg;
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = msg->msg.x11.event;
    if (x.type != ButtonPress && x.type != ButtonRelease) return false;
    button.x11_button = static_cast<int>(x.xbutton.button);
    button.x = x.xbutton.x;
    button.y = x.xbutton.y;
    return true;
#else
    (void)event;
    (void)button;
    return false;
#endif
}

}  // namespace linux_host
