#include "host/win32/system_library.h"

#include "host/win32/windows_api.h"

#include <string>

#include "host/win32/runtime_functions.h"

namespace win32_host {

namespace {
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
}

void restrict_dll_search() {
    // SetDefaultDllDirectories exists from Windows 8 on (and on Windows 7
    // with KB2533623).
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    if (auto set_default = runtime_function_as<SetDefaultDllDirectoriesFn>(
            RuntimeFunction::SetDefaultDllDirectories))
        set_default(kSearchSystem32);
    // Removes the current folder from the search order everywhere else
    // (XP SP1 on). Windows 2000 has no way to: there the launcher relies on
    // linking statically and loading every later DLL by its full path.
    using SetDllDirectoryFn = BOOL(WINAPI*)(const wchar_t*);
    if (auto set_directory = runtime_function_as<SetDllDirectoryFn>(RuntimeFunction::SetDllDirectoryW))
        set_directory(L"");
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
