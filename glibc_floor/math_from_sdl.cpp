// The little math the program's own code and libpng ask of libm, answered by
// SDL's math (SDL is built without libm, third_party/third_party.cmake), so that the
// program needs no libm.so.6: loading and relocating that library cost 0.1 ms
// of every start, as much as all the rest a silenced start adds to `true`.
// frexp, modf, ldexp, scalbn and copysign are libc's own in every glibc since
// 2.17 and need nothing here. The glibc floor's -lm finds no library at all
// (glibc_floor/glibc_floor.cmake), so a new use of libm fails the link by name
// rather than bringing libm back; answer it here the same way.
// Linked into the program only when it is linked for the glibc floor.
#include <SDL2/SDL_stdinc.h>

extern "C" {

// floor (libpng's fixed-point conversions).
double floor(double x) noexcept { return SDL_floor(x); }

// pow (libpng's gamma tables).
double pow(double x, double y) noexcept { return SDL_pow(x, y); }

// lroundf (the engine's and the launcher's scaling).
long lroundf(float x) noexcept { return SDL_lroundf(x); }

}  // extern "C"
