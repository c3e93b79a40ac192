// A key as X names it, for assistive technology's key listeners.
//
// A screen reader binds its commands to X key symbols ("KP_Enter",
// "Insert", "h") and matches them with the X server's key code and GDK's
// modifier bits, as a GTK window reports them. SDL hands out USB scan codes
// and its own key codes; this turns them into what the reader expects.
// Plain data in, plain data out: no SDL or X header is needed.
#pragma once

#include <cstdint>
#include <string>

namespace linux_host {

// GDK's modifier bits (X's state mask).
constexpr unsigned kShiftBit = 1u << 0;
constexpr unsigned kLockBit = 1u << 1;
constexpr unsigned kControlBit = 1u << 2;
constexpr unsigned kAltBit = 1u << 3;      // Mod1
constexpr unsigned kNumLockBit = 1u << 4;  // Mod2
constexpr unsigned kSuperBit = 1u << 6;    // Mod4

struct X_Key {
    std::uint32_t keysym = 0;   // 0: SDL's key has no X symbol here
    std::uint16_t keycode = 0;  // the X server's code (evdev's + 8); 0 when unknown
    // What GTK reports as the event's text: the character for a printable
    // key, else the symbol's name ("Tab", "space", "KP_Enter").
    std::string text;
    bool printable = false;  // `text` is the character the key types
};

// `sdl_scancode` and `sdl_keycode` as SDL_Keysym holds them, `state` in the
// bits above (Shift and NumLock choose the symbol).
X_Key X_Key_Of(int sdl_scancode, std::int32_t sdl_keycode, unsigned state);

}  // namespace linux_host
