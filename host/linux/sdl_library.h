// SDL2 and SDL2_image, loaded when the window is first needed.
//
// Linking them would make the loader map some sixty shared libraries before
// main, and a launcher that decides to stay hidden would pay for all of them.
// The functions are declared by SDL's own headers and looked up by name, so
// every call is still checked against SDL's real signatures.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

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
    X(SDL_PumpEvents) X(SDL_GetModState)                                                     \
    X(SDL_GetWindowPosition) X(SDL_GetWindowSize) X(SDL_GetWindowSizeInPixels) X(SDL_GetWindowFlags) \
    X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_LockTexture)          \
    X(SDL_UnlockTexture) X(SDL_RenderCopy) X(SDL_RenderPresent)                             \
    X(SDL_GetWindowWMInfo)
#define LAUNCHER_IMG_FUNCTIONS(X) X(IMG_LoadJPG_RW) X(IMG_LoadGIF_RW) X(IMG_LoadPNG_RW)

#define LAUNCHER_DECLARE(name) decltype(&::name) name = nullptr;
    LAUNCHER_SDL_FUNCTIONS(LAUNCHER_DECLARE)
    LAUNCHER_IMG_FUNCTIONS(LAUNCHER_DECLARE)
#undef LAUNCHER_DECLARE

    // Loads both libraries; false (with `error` set) when either or any of
    // their functions is missing.
    bool load(std::string& error);

private:
    void* sdl_ = nullptr;
    void* image_ = nullptr;
};

}  // namespace linux_host
