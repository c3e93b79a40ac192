#include "host/win32/oleacc_runtime.h"

#include "host/win32/system_library.h"

namespace win32_host {

namespace {

template <typename Function>
bool look_up(HMODULE module, const char* name, Function& function) {
    function = module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(
                                       GetProcAddress(module, name)))
                                 : nullptr;
    return function != nullptr;
}

bool load(OleaccRuntime& runtime) {
    // oleacc first: it brings ole32 and oleaut32 from the system folder
    // itself, so the two look-ups after it find them already loaded.
    auto* oleacc = static_cast<HMODULE>(load_system_library(L"oleacc.dll"));
    auto* ole32 = static_cast<HMODULE>(load_system_library(L"ole32.dll"));
    auto* oleaut32 = static_cast<HMODULE>(load_system_library(L"oleaut32.dll"));
    return look_up(oleacc, "LresultFromObject", runtime.lresult_from_object) &&
           look_up(oleacc, "AccessibleObjectFromWindow", runtime.accessible_object_from_window) &&
           look_up(ole32, "CoInitialize", runtime.co_initialize) &&
           look_up(ole32, "CoUninitialize", runtime.co_uninitialize) &&
           look_up(ole32, "CoDisconnectObject", runtime.co_disconnect_object) &&
           look_up(oleaut32, "SysAllocStringLen", runtime.sys_alloc_string_len);
}

}  // namespace

const OleaccRuntime* oleacc_runtime() {
    // The window's thread is the only caller.
    static bool tried = false;
    static bool loaded = false;
    static OleaccRuntime runtime{};
    if (!tried) {
        tried = true;
        loaded = load(runtime);
    }
    return loaded ? &runtime : nullptr;
}

}  // namespace win32_host
