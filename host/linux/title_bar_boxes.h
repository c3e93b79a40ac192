// The title bar's boxes on X11: the caption and a close box, no minimise box
// and no maximise box, as the Windows program's frame has them.
//
// SDL offers no such setting. The window manager is asked through the
// window's _MOTIF_WM_HINTS (functions: move and close; decorations: border,
// title and window menu), which xfwm4 honours. Some ignore part of it:
// openbox keeps its minimise action whatever the hints say. Wayland has nothing to ask with: xdg-decoration
// and libdecor choose server or client decorations, not which boxes show.
#pragma once

#include <SDL2/SDL.h>

namespace linux_host {

// The hints' values: MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS,
// MWM_FUNC_MOVE | MWM_FUNC_CLOSE, MWM_DECOR_BORDER | MWM_DECOR_TITLE |
// MWM_DECOR_MENU.
inline constexpr long kMotifHintsFlags = 1 | 2;
inline constexpr long kMotifFunctions = 4 | 32;
inline constexpr long kMotifDecorations = 2 | 8 | 16;

// Sets the hints on an X11 window before it is mapped; does nothing on other
// window systems. False when it is an X11 window and libX11 or one of its
// functions could not be had (the window then keeps the desktop's default
// boxes).
bool Ask_For_Close_Box_Only(SDL_Window* window);

}  // namespace linux_host
