// SDL2, linked into the program and reached through one table.
//
// SDL is built from source with every window-system library (X11, Wayland,
// xkbcommon, libdecor, EGL/GL) opened with dlopen when a window is made, so
// the program needs nothing but glibc at load time and a start that stays
// hidden maps none of them. The table keeps one list of the SDL functions
// the Linux host calls (each named with SDL's own declaration); the members
// point at the linked-in functions.
#pragma once

#include <SDL2/SDL.h>

#include <string>

// SDL_syswm.h would bring every window system's headers (Xlib's macros among
// them) into each file that includes this one: its one function used here is
// declared as SDL declares it, and only title_bar_boxes.cpp sees the struct.
extern "C" {
struct SDL_SysWMinfo;
SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);
}

namespace linux_host {

struct Sdl_Library {
#define LAUNCHER_SDL_FUNCTIONS(X)                                                           \
    X(SDL_Init) X(SDL_Quit) X(SDL_SetHint) X(SDL_SetHintWithPriority) X(SDL_GetError) X(SDL_GetCurrentVideoDriver)     \
    X(SDL_GetDesktopDisplayMode) X(SDL_GetDisplayUsableBounds) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_ShowWindow) \
    X(SDL_SetWindowIcon) X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface)                 \
    X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_ConvertSurfaceFormat) X(SDL_ConvertPixels) X(SDL_FreeSurface)    \
    X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_UpperBlit) X(SDL_RWFromConstMem)          \
    X(SDL_CreateColorCursor) X(SDL_GetDefaultCursor) X(SDL_SetCursor) X(SDL_FreeCursor)     \
    X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_PollEvent) X(SDL_PeepEvents)           \
    X(SDL_PumpEvents) X(SDL_GetModState) X(SDL_EventState)                                   \
    X(SDL_GetWindowPosition) X(SDL_GetWindowSize) X(SDL_GetWindowSizeInPixels) X(SDL_GetWindowFlags) \
    X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_LockTexture)          \
    X(SDL_UnlockTexture) X(SDL_RenderCopy) X(SDL_RenderPresent)                             \
    X(SDL_GetWindowWMInfo)

#define LAUNCHER_DECLARE(name) decltype(&::name) name = &::name;
    LAUNCHER_SDL_FUNCTIONS(LAUNCHER_DECLARE)
#undef LAUNCHER_DECLARE

    // Always true now that SDL is linked in; kept so that callers need not
    // know how the table is filled. `error` is left as it is.
    bool load(std::string& error);
};

}  // namespace linux_host
