// The window's side of MSAA: answers WM_GETOBJECT for the client area with
// the window's own accessible object (accessible_client.h), runs the default
// actions it posts, and announces focus moves and state changes with
// NotifyWinEvent so that a screen reader speaks them.
//
// oleacc, ole32 and oleaut32 are loaded, and COM started on the window's
// thread, when the first client asks (oleacc_runtime.h); a window that is
// never asked pays for neither. Events need none of them: NotifyWinEvent is
// in user32 from Windows 2000 on.
#pragma once

#include "host/win32/windows_api.h"

#include <cstddef>

#include "host/engine/backend.h"

namespace win32_host {

class AccessibleClient;

class MsaaServer {
public:
    MsaaServer() = default;
    MsaaServer(const MsaaServer&) = delete;
    MsaaServer& operator=(const MsaaServer&) = delete;
    // Cuts off clients that still hold the object, then ends COM on the thread.
    ~MsaaServer();

    // For every message of the window, before anything else handles it. True
    // when the message was answered (`result` is the answer): WM_GETOBJECT
    // for OBJID_CLIENT, and the posted default actions. WM_SETFOCUS
    // announces the focused control, and the window's end (WM_DESTROY)
    // disconnects the object; both are left to the window as well.
    bool handle(host::Engine* engine, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                LRESULT& result);

    void announce(host::Engine* engine, HWND window, host::Backend::AccessibleEvent event,
                  std::size_t control);

private:
    LRESULT answer_get_object(host::Engine& engine, HWND window, WPARAM wparam);
    void run_default_action(host::Engine& engine, std::size_t control);
    // EVENT_OBJECT_FOCUS for the control that has the keyboard focus.
    void announce_focused(host::Engine* engine, HWND window);
    void disconnect();

    AccessibleClient* client_ = nullptr;  // one reference, ours
    bool com_started_ = false;            // CoInitialize succeeded: CoUninitialize at the end
};

}  // namespace win32_host
