// The Windows program: the launcher's logic on the engine, with a real
// window and the real kernel32/advapi32/winmm functions.
#include "host/win32/windows_api.h"

#include "host/engine/engine.h"
#include "host/win32/system_library.h"
#include "host/win32/win32_backend.h"
#include "host/win32/win32_system.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything else can load a DLL: never from the medium's folder.
    win32_host::restrict_dll_search();

    win32_host::Win32System system;
    win32_host::Win32Backend backend(instance);
    host::Engine engine(launcher::Form1_Description(), backend);
    launcher::Form1 form(engine, system);
    host::FormHandlers handlers = form.Handlers();
    return engine.Run(handlers);
}
