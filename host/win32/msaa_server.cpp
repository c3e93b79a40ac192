#include "host/win32/msaa_server.h"

#include "host/engine/engine.h"
#include "host/win32/accessible_client.h"
#include "host/win32/oleacc_runtime.h"

namespace win32_host {

namespace {

// The child id (1..N) of a control in the tree now; 0 when it is not in it.
LONG child_id_of(const host::Engine& engine, std::size_t control) {
    const std::vector<host::AccessibleNode> nodes = engine.accessible_children();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].control == control) return static_cast<LONG>(i + 1);
    return CHILDID_SELF;
}

}  // namespace

MsaaServer::~MsaaServer() {
    disconnect();
    if (com_started_) oleacc_runtime()->co_uninitialize();
}

bool MsaaServer::handle(host::Engine* engine, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                        LRESULT& result) {
    switch (message) {
        case WM_GETOBJECT:
            // Only the client area is ours; the frame, the caption and the
            // rest stay the system's (DefWindowProc).
            if (engine == nullptr ||
                static_cast<LONG>(static_cast<DWORD>(lparam)) != static_cast<LONG>(OBJID_CLIENT))
                return false;
            result = answer_get_object(*engine, window, wparam);
            return result != 0;
        case kDefaultActionMessage:
            if (engine != nullptr) run_default_action(*engine, static_cast<std::size_t>(wparam));
            result = 0;
            return true;
        case WM_SETFOCUS:
            // The window's controls are windowless: the window taking the
            // keyboard focus (shown, or the user coming back to it) is the
            // focused control taking it, which a screen reader then reads.
            // The message goes on to the window as before.
            announce_focused(engine, window);
            return false;
        case WM_DESTROY: disconnect(); return false;
        default: return false;
    }
}

LRESULT MsaaServer::answer_get_object(host::Engine& engine, HWND window, WPARAM wparam) {
    const OleaccRuntime* runtime = oleacc_runtime();
    if (runtime == nullptr) return 0;  // no MSAA on this system: the system's own object
    if (!com_started_) {
        // LresultFromObject marshals the object, which needs COM on this
        // thread. S_FALSE (already started) is balanced by CoUninitialize too.
        com_started_ = SUCCEEDED(runtime->co_initialize(nullptr));
    }
    if (client_ == nullptr) client_ = new AccessibleClient(window, engine, *runtime);
    return runtime->lresult_from_object(IID_IAccessible, wparam, client_);
}

void MsaaServer::run_default_action(host::Engine& engine, std::size_t control) {
    // The tree may have changed since the client asked: find the control again.
    const LONG child = child_id_of(engine, control);
    if (child != CHILDID_SELF) engine.do_default_action(static_cast<std::size_t>(child - 1));
}

void MsaaServer::announce(host::Engine* engine, HWND window, host::Backend::AccessibleEvent event,
                          std::size_t control) {
    if (engine == nullptr || window == nullptr) return;
    const LONG child = child_id_of(*engine, control);
    if (child == CHILDID_SELF) return;
    NotifyWinEvent(event == host::Backend::AccessibleEvent::Focus ? EVENT_OBJECT_FOCUS
                                                                  : EVENT_OBJECT_STATECHANGE,
                   window, OBJID_CLIENT, child);
}

void MsaaServer::announce_focused(host::Engine* engine, HWND window) {
    if (engine == nullptr) return;
    const std::vector<host::AccessibleNode> nodes = engine->accessible_children();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].focused) continue;
        NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, static_cast<LONG>(i + 1));
        return;
    }
}

void MsaaServer::disconnect() {
    if (client_ == nullptr) return;
    client_->disconnect();
    // Clients in other processes lose their proxies now; those that keep a
    // pointer get CO_E_OBJNOTCONNECTED from every call.
    oleacc_runtime()->co_disconnect_object(client_, 0);
    client_->Release();
    client_ = nullptr;
}

}  // namespace win32_host
