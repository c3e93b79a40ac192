// sndPlaySoundA without winmm.dll in the import table.
//
// winmm.dll is not among the DLLs the system always takes from its own folder
// (KnownDLLs): imported the ordinary way, a winmm.dll laid beside
// launcher.exe on a medium would be loaded, and run, before WinMain. So this
// file defines the import slot that a call to sndPlaySoundA goes through
// (__imp__sndPlaySoundA@8): it starts out pointing at a stub that loads
// winmm.dll by its full path in the system folder on the first call, puts
// the real function into the slot and calls it. Nothing loads winmm until a
// sound plays, and a silenced start does not pay for it either.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "host/win32/runtime_functions.h"

namespace {

using SndPlaySoundFn = BOOL(WINAPI*)(LPCSTR, UINT);

BOOL WINAPI first_sndPlaySoundA(LPCSTR path, UINT flags);

}  // namespace

// The slot the compiler's call through dllimport reads (i686 naming).
extern "C" {
SndPlaySoundFn launcher_imp_sndPlaySoundA __asm__("__imp__sndPlaySoundA@8") = &first_sndPlaySoundA;
}

namespace {

BOOL WINAPI first_sndPlaySoundA(LPCSTR path, UINT flags) {
    auto real = win32_host::runtime_function_as<SndPlaySoundFn>(win32_host::RuntimeFunction::sndPlaySoundA);
    if (real == nullptr) return FALSE;  // no sound system: the sound is skipped
    launcher_imp_sndPlaySoundA = real;
    return real(path, flags);
}

}  // namespace
