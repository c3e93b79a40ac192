// The Windows program: the launcher's logic on a real window and the real
// kernel32/advapi32/winmm functions.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "host/win32/system_library.h"
#include "host/win32/win32_system.h"
#include "host/win32/win32_toolkit.h"
#include "launcher/form1.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything else can load a DLL: never from the medium's folder.
    win32_host::restrict_dll_search();

    win32_host::Win32System system;
    win32_host::Win32Toolkit toolkit(instance);
    launcher::Form1 form(toolkit, system);
    return toolkit.run(form);
}
