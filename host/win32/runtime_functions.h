// Every system function the launcher looks up at run time instead of
// importing, in one table.
//
// Two reasons to look a function up: it is newer than Windows 2000 (the
// loader would refuse the whole program where it is missing), or its DLL is
// not one the loader always takes from the system folder, or costs a
// silenced start too much to load up front. The import check in the tests
// reads the table in runtime_functions.cpp: a function newer than Windows
// 2000 must be marked so there, and every caller must cope with nullptr.
#pragma once

namespace win32_host {

enum class RuntimeFunction {
    SetDllDirectoryW,
    SetDefaultDllDirectories,
    sndPlaySoundA,
    CoInitialize,
    CoUninitialize,
    CreateStreamOnHGlobal,
    OleLoadPicture,
    SetProcessDpiAwarenessContext,
    SetProcessDpiAwareness,
    SetProcessDPIAware,
    GetDpiForMonitor,
    AdjustWindowRectExForDpi,
    LresultFromObject,
    AccessibleObjectFromWindow,
    CoDisconnectObject,
    SysAllocStringLen,
};

// The function's address, its DLL loaded from the system folder on first
// use; nullptr where this Windows lacks the DLL or the function.
void* runtime_function(RuntimeFunction which);

template <typename Fn>
Fn runtime_function_as(RuntimeFunction which) {
    return reinterpret_cast<Fn>(runtime_function(which));
}

}  // namespace win32_host
