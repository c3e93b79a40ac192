// What a screen reader's key listener is told for a key SDL reports: the X
// symbol it binds its commands to, the X server's key code it matches them
// with, and GTK's text for the key.
#include "host/linux/key_symbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using linux_host::kLockBit;
using linux_host::kNumLockBit;
using linux_host::kShiftBit;

// SDL's key codes for keys without a character: the scan code | 1 << 30.
constexpr std::int32_t Sdl_Key(int scancode) { return scancode | (1 << 30); }

struct Case {
    const char* what;
    int scancode;
    std::int32_t sdl_keycode;
    unsigned state;
    std::uint32_t keysym;
    std::uint16_t x_keycode;
    const char* text;
    bool printable;
};

const Case kCases[] = {
    // The keys a screen reader's commands and its key echo rely on.
    {"Tab", 43, '\t', 0, 0xff09, 23, "Tab", false},
    {"Shift+Tab is ISO_Left_Tab", 43, '\t', kShiftBit, 0xfe20, 23, "ISO_Left_Tab", false},
    {"space", 44, ' ', 0, 0x20, 65, "space", false},
    {"Return", 40, '\r', 0, 0xff0d, 36, "Return", false},
    {"Escape", 41, 27, 0, 0xff1b, 9, "Escape", false},
    {"KP_Enter", 88, Sdl_Key(88), 0, 0xff8d, 104, "KP_Enter", false},
    {"Insert", 73, Sdl_Key(73), 0, 0xff63, 118, "Insert", false},
    {"h", 11, 'h', 0, 'h', 43, "h", true},
    {"Shift+h", 11, 'h', kShiftBit, 'H', 43, "H", true},
    {"Caps Lock+h", 11, 'h', kLockBit, 'H', 43, "H", true},
    {"Caps Lock+Shift+h", 11, 'h', kLockBit | kShiftBit, 'h', 43, "h", true},
    {"Shift+1 on the US layout", 30, '1', kShiftBit, '!', 10, "!", true},
    {"Caps Lock leaves digits alone", 30, '1', kLockBit, '1', 10, "1", true},
    // The keypad: NumLock, or Shift against it, picks the digit.
    {"KP_8 without NumLock is KP_Up", 96, Sdl_Key(96), 0, 0xff97, 80, "KP_Up", false},
    {"KP_8 with NumLock", 96, Sdl_Key(96), kNumLockBit, 0xffb8, 80, "8", true},
    {"KP_8 with NumLock and Shift", 96, Sdl_Key(96), kNumLockBit | kShiftBit, 0xff97, 80, "KP_Up", false},
    {"KP_5 without NumLock is KP_Begin", 93, Sdl_Key(93), 0, 0xff9d, 84, "KP_Begin", false},
    {"KP_0 without NumLock is KP_Insert", 98, Sdl_Key(98), 0, 0xff9e, 90, "KP_Insert", false},
    {"KP_Subtract types a dash", 86, Sdl_Key(86), 0, 0xffad, 82, "-", true},
    // The layout decides the character, the position the key code.
    {"the A of an AZERTY keyboard, where QWERTY has Q", 20, 'a', 0, 'a', 24, "a", true},
    {"a Latin-1 letter", 31, 0xe9, 0, 0xe9, 11, "\xc3\xa9", true},
    {"modifiers", 224, Sdl_Key(224), 0, 0xffe3, 37, "Control_L", false},
    {"the right Alt", 230, Sdl_Key(230), 0, 0xffea, 108, "Alt_R", false},
    {"F1", 58, Sdl_Key(58), 0, 0xffbe, 67, "F1", false},
};

TEST(KeySymbols, MapsSdlKeysToXSymbolsCodesAndText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const linux_host::X_Key key = linux_host::X_Key_Of(c.scancode, c.sdl_keycode, c.state);
        EXPECT_EQ(key.keysym, c.keysym);
        EXPECT_EQ(key.keycode, c.x_keycode);
        EXPECT_EQ(key.text, c.text);
        EXPECT_EQ(key.printable, c.printable);
    }
}

TEST(KeySymbols, KeysWithoutAnXSymbolGiveNone) {
    // A scan code SDL knows but X has no symbol for here, and no key at all:
    // nothing a listener could bind, so nothing is handed on.
    for (int scancode : {0, 250}) {
        const linux_host::X_Key key = linux_host::X_Key_Of(scancode, Sdl_Key(scancode), 0);
        EXPECT_EQ(key.keysym, 0u) << scancode;
        EXPECT_TRUE(key.text.empty()) << scancode;
    }
}

}  // namespace
