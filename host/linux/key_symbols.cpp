#include "host/linux/key_symbols.h"

#include <array>
#include <cstring>

namespace linux_host {

namespace {

// SDL's scan codes are USB usage ids; the keyboard driver's (evdev's) codes
// differ, and X's are evdev's plus 8 on every server with evdev or libinput
// rules (Xorg, Xvfb, Xwayland).
constexpr std::uint16_t kEvdevToX = 8;

struct Special {
    int scancode;
    std::uint16_t evdev;
    std::uint32_t keysym;
    const char* name;
    // With NumLock on, a keypad key's other symbol (digits, the point).
    std::uint32_t numlock_keysym = 0;
    const char* numlock_name = nullptr;
};

// Keys whose symbol does not depend on the layout. Scan codes as SDL's
// SDL_SCANCODE_* values.
constexpr Special kSpecials[] = {
    {40, 28, 0xff0d, "Return"},
    {41, 1, 0xff1b, "Escape"},
    {42, 14, 0xff08, "BackSpace"},
    {43, 15, 0xff09, "Tab"},
    {44, 57, 0x0020, "space"},
    {57, 58, 0xffe5, "Caps_Lock"},
    {58, 59, 0xffbe, "F1"},
    {59, 60, 0xffbf, "F2"},
    {60, 61, 0xffc0, "F3"},
    {61, 62, 0xffc1, "F4"},
    {62, 63, 0xffc2, "F5"},
    {63, 64, 0xffc3, "F6"},
    {64, 65, 0xffc4, "F7"},
    {65, 66, 0xffc5, "F8"},
    {66, 67, 0xffc6, "F9"},
    {67, 68, 0xffc7, "F10"},
    {68, 87, 0xffc8, "F11"},
    {69, 88, 0xffc9, "F12"},
    {70, 99, 0xff61, "Print"},
    {71, 70, 0xff14, "Scroll_Lock"},
    {72, 119, 0xff13, "Pause"},
    {73, 110, 0xff63, "Insert"},
    {74, 102, 0xff50, "Home"},
    {75, 104, 0xff55, "Prior"},
    {76, 111, 0xffff, "Delete"},
    {77, 107, 0xff57, "End"},
    {78, 109, 0xff56, "Next"},
    {79, 106, 0xff53, "Right"},
    {80, 105, 0xff51, "Left"},
    {81, 108, 0xff54, "Down"},
    {82, 103, 0xff52, "Up"},
    {83, 69, 0xff7f, "Num_Lock"},
    {84, 98, 0xffaf, "KP_Divide"},
    {85, 55, 0xffaa, "KP_Multiply"},
    {86, 74, 0xffad, "KP_Subtract"},
    {87, 78, 0xffab, "KP_Add"},
    {88, 96, 0xff8d, "KP_Enter"},
    {89, 79, 0xff9c, "KP_End", 0xffb1, "KP_1"},
    {90, 80, 0xff99, "KP_Down", 0xffb2, "KP_2"},
    {91, 81, 0xff9b, "KP_Next", 0xffb3, "KP_3"},
    {92, 75, 0xff96, "KP_Left", 0xffb4, "KP_4"},
    {93, 76, 0xff9d, "KP_Begin", 0xffb5, "KP_5"},
    {94, 77, 0xff98, "KP_Right", 0xffb6, "KP_6"},
    {95, 71, 0xff95, "KP_Home", 0xffb7, "KP_7"},
    {96, 72, 0xff97, "KP_Up", 0xffb8, "KP_8"},
    {97, 73, 0xff9a, "KP_Prior", 0xffb9, "KP_9"},
    {98, 82, 0xff9e, "KP_Insert", 0xffb0, "KP_0"},
    {99, 83, 0xff9f, "KP_Delete", 0xffae, "KP_Decimal"},
    {101, 127, 0xff67, "Menu"},
    {224, 29, 0xffe3, "Control_L"},
    {225, 42, 0xffe1, "Shift_L"},
    {226, 56, 0xffe9, "Alt_L"},
    {227, 125, 0xffeb, "Super_L"},
    {228, 97, 0xffe4, "Control_R"},
    {229, 54, 0xffe2, "Shift_R"},
    {230, 100, 0xffea, "Alt_R"},
    {231, 126, 0xffec, "Super_R"},
};

// evdev's codes of the printable keys, by SDL scan code 4 (A) to 56 (slash),
// and 100 (the key left of Z on international keyboards).
constexpr std::array<std::uint16_t, 53> kPrintableEvdev = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11,              // 1..9, 0
    0,  0,  0,  0,  0,                                   // Return..space: specials
    12, 13, 26, 27, 43, 43, 39, 40, 41, 51, 52, 53,      // - = [ ] \ (#) ; ' ` , . /
};
constexpr std::uint16_t kLessGreaterEvdev = 86;

// The US layout's shifted characters, for SDL's unshifted key codes.
char Shifted(char c) {
    static constexpr const char* kPlain = "1234567890-=[]\\;',./`";
    static constexpr const char* kShift = "!@#$%^&*()_+{}|:\"<>?~";
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    const char* at = std::strchr(kPlain, c);
    return at != nullptr && c != '\0' ? kShift[at - kPlain] : c;
}

}  // namespace

X_Key X_Key_Of(int sdl_scancode, std::int32_t sdl_keycode, unsigned state) {
    X_Key key;
    for (const Special& s : kSpecials) {
        if (s.scancode != sdl_scancode) continue;
        key.keycode = static_cast<std::uint16_t>(s.evdev + kEvdevToX);
        const bool numbers = s.numlock_name != nullptr &&
                             ((state & kNumLockBit) != 0) != ((state & kShiftBit) != 0);
        key.keysym = numbers ? s.numlock_keysym : s.keysym;
        key.text = numbers ? s.numlock_name : s.name;
        // The keypad's digits, point and operators type their character.
        static constexpr struct {
            std::uint32_t keysym;
            char c;
        } kTyped[] = {{0xffaf, '/'}, {0xffaa, '*'}, {0xffad, '-'}, {0xffab, '+'}, {0xffae, '.'}};
        if (key.keysym >= 0xffb0 && key.keysym <= 0xffb9) {
            key.text = std::string(1, static_cast<char>('0' + (key.keysym - 0xffb0)));
            key.printable = true;
        }
        for (const auto& typed : kTyped) {
            if (typed.keysym != key.keysym) continue;
            key.text = std::string(1, typed.c);
            key.printable = true;
        }
        // Shift+Tab is a symbol of its own to X and GTK.
        if (s.keysym == 0xff09 && (state & kShiftBit) != 0) {
            key.keysym = 0xfe20;
            key.text = "ISO_Left_Tab";
        }
        return key;
    }
    if (sdl_scancode >= 4 && sdl_scancode < 4 + static_cast<int>(kPrintableEvdev.size()))
        key.keycode = kPrintableEvdev[static_cast<std::size_t>(sdl_scancode - 4)];
    else if (sdl_scancode == 100)
        key.keycode = kLessGreaterEvdev;
    if (key.keycode != 0) key.keycode = static_cast<std::uint16_t>(key.keycode + kEvdevToX);
    // The layout's character comes from SDL's key code, which is the
    // character the key types without Shift. Latin-1 characters are their
    // own X symbols.
    if (sdl_keycode > 0x20 && sdl_keycode < 0x7f) {
        char c = static_cast<char>(sdl_keycode);
        const bool letter = c >= 'a' && c <= 'z';
        const bool upper = letter ? ((state & kShiftBit) != 0) != ((state & kLockBit) != 0)
                                  : (state & kShiftBit) != 0;
        if (upper) c = Shifted(c);
        key.keysym = static_cast<unsigned char>(c);
        key.text = std::string(1, c);
        key.printable = true;
    } else if (sdl_keycode >= 0xa0 && sdl_keycode <= 0xff) {
        key.keysym = static_cast<std::uint32_t>(sdl_keycode);
        const auto code = static_cast<unsigned>(sdl_keycode);  // as UTF-8
        key.text = {static_cast<char>(0xc0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3f))};
        key.printable = true;
    }
    return key;
}

}  // namespace linux_host
