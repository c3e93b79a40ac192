#include "host/win32/system_library.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace win32_host {

namespace {
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
}

void restrict_dll_search() {
    // SetDefaultDllDirectories exists from Windows 8 on (and on Windows 7
    // with KB2533623); look it up so the program still starts without it.
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 != nullptr) {
        using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
        auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
            reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
        if (set_default != nullptr) set_default(kSearchSystem32);
    }
    // Removes the current folder from the search order everywhere else.
    SetDllDirectoryW(L"");
}

void* load_system_library(const wchar_t* file_name) {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path(folder, n);
    path += L'\\';
    path += file_name;
    // The DLL's own imports are looked up beside it, in the system folder.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace win32_host
