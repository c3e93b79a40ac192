#include "host/win32/runtime_functions.h"

#include "host/win32/windows_api.h"

#include <iterator>

#include "host/win32/system_library.h"

namespace win32_host {

namespace {

// The first Windows that has the function; anything after Windows 2000 needs
// a fallback wherever it is called.
enum class Since { Windows2000, WindowsXpSp1, WindowsVista, Windows8, Windows81, Windows10 };

struct Entry {
    const wchar_t* dll;
    const char* name;
    Since since;
};

// One row per RuntimeFunction, in its order. Read by tests/win32/check_imports.py.
constexpr Entry kTable[] = {
    {L"kernel32.dll", "SetDllDirectoryW", Since::WindowsXpSp1},
    {L"kernel32.dll", "SetDefaultDllDirectories", Since::Windows8},
    {L"winmm.dll", "sndPlaySoundA", Since::Windows2000},
    {L"ole32.dll", "CoInitialize", Since::Windows2000},
    {L"ole32.dll", "CoUninitialize", Since::Windows2000},
    {L"ole32.dll", "CreateStreamOnHGlobal", Since::Windows2000},
    {L"oleaut32.dll", "OleLoadPicture", Since::Windows2000},
    {L"user32.dll", "SetProcessDpiAwarenessContext", Since::Windows10},
    {L"shcore.dll", "SetProcessDpiAwareness", Since::Windows81},
    {L"user32.dll", "SetProcessDPIAware", Since::WindowsVista},
    {L"shcore.dll", "GetDpiForMonitor", Since::Windows81},
    {L"user32.dll", "AdjustWindowRectExForDpi", Since::Windows10},
    {L"oleacc.dll", "LresultFromObject", Since::Windows2000},
    {L"oleacc.dll", "AccessibleObjectFromWindow", Since::Windows2000},
    {L"ole32.dll", "CoDisconnectObject", Since::Windows2000},
    {L"oleaut32.dll", "SysAllocStringLen", Since::Windows2000},
};

struct Slot {
    bool tried = false;
    void* address = nullptr;
};
Slot slots[std::size(kTable)];

HMODULE module_of(const wchar_t* dll) {
    // kernel32 and user32 are in the process already (imported); the others
    // come by full path.
    if (lstrcmpiW(dll, L"kernel32.dll") == 0 || lstrcmpiW(dll, L"user32.dll") == 0)
        return GetModuleHandleW(dll);
    return static_cast<HMODULE>(load_system_library(dll));
}

}  // namespace

void* runtime_function(RuntimeFunction which) {
    const auto index = static_cast<std::size_t>(which);
    if (index >= std::size(kTable)) return nullptr;
    Slot& slot = slots[index];
    if (!slot.tried) {
        slot.tried = true;
        // The DLL stays loaded for the process's life: callers keep the address.
        if (HMODULE module = module_of(kTable[index].dll))
            slot.address = reinterpret_cast<void*>(GetProcAddress(module, kTable[index].name));
    }
    return slot.address;
}

}  // namespace win32_host
