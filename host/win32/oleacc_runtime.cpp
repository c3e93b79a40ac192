#include "host/win32/oleacc_runtime.h"

#include "host/win32/runtime_functions.h"

namespace win32_host {

namespace {

template <typename Function>
bool look_up(RuntimeFunction which, Function& function) {
    function = runtime_function_as<Function>(which);
    return function != nullptr;
}

bool load(OleaccRuntime& runtime) {
    // Every DLL comes by its full path in the system folder (the table's rule).
    return look_up(RuntimeFunction::LresultFromObject, runtime.lresult_from_object) &&
           look_up(RuntimeFunction::AccessibleObjectFromWindow, runtime.accessible_object_from_window) &&
           look_up(RuntimeFunction::CoInitialize, runtime.co_initialize) &&
           look_up(RuntimeFunction::CoUninitialize, runtime.co_uninitialize) &&
           look_up(RuntimeFunction::CoDisconnectObject, runtime.co_disconnect_object) &&
           look_up(RuntimeFunction::SysAllocStringLen, runtime.sys_alloc_string_len);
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
