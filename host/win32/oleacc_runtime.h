// The COM and MSAA functions behind the window's accessible object.
//
// None of their DLLs is linked: they are loaded by their full path in the
// system folder the first time a client asks the window for its object
// (WM_GETOBJECT), so a start that no screen reader looks at loads none of
// them, and no oleacc.dll laid beside the program on a medium is ever run.
#pragma once

#include "host/win32/windows_api.h"
#include <ole2.h>

namespace win32_host {

struct OleaccRuntime {
    // oleacc.dll
    LRESULT(WINAPI* lresult_from_object)(REFIID, WPARAM, LPUNKNOWN);
    HRESULT(WINAPI* accessible_object_from_window)(HWND, DWORD, REFIID, void**);
    // ole32.dll
    HRESULT(WINAPI* co_initialize)(LPVOID);
    void(WINAPI* co_uninitialize)();
    HRESULT(WINAPI* co_disconnect_object)(LPUNKNOWN, DWORD);
    // oleaut32.dll: strings handed to a client are freed by its SysFreeString.
    BSTR(WINAPI* sys_alloc_string_len)(const OLECHAR*, UINT);
};

// Loads the DLLs and looks the functions up on the first call; nullptr, then
// and on every later call, when any of them is missing.
const OleaccRuntime* oleacc_runtime();

}  // namespace win32_host
