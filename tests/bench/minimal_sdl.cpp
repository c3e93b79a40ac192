// The baseline the launcher's start is measured against: the least an SDL2
// program does to show a 740 x 357 JPEG in a window. SDL2 and SDL2_image are
// linked the ordinary way, OpenGL is kept out with the same hint the launcher
// sets, and the program ends right after its first frame reached the X
// server, as launcher_first_frame does, so both are timed the same way.
//
// Usage: minimal_sdl PICTURE
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimal_sdl PICTURE\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* picture = IMG_Load(argv[1]);
    if (picture == nullptr) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          picture->w, picture->h, SDL_WINDOW_SHOWN);
    SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (screen == nullptr || SDL_BlitSurface(picture, nullptr, screen, nullptr) != 0 ||
        SDL_UpdateWindowSurface(window) != 0) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    // SDL_UpdateWindowSurface has synchronised with the server: the frame is
    // on the screen. Ending here without teardown matches the launcher's run.
    std::_Exit(0);
}
