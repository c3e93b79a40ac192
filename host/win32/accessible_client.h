// The window's client area as screen readers see it through MSAA: one
// IAccessible object named after the window, whose children are the engine's
// accessible tree (host::Engine::accessible_children) as simple elements
// with child ids 1..N in the engine's order.
//
// The object is handed out through LresultFromObject and lives as long as
// any client holds it, which may be longer than the window: once the window
// goes (disconnect), every call answers CO_E_OBJNOTCONNECTED and touches
// neither the window nor the engine again.
#pragma once

#include "host/win32/windows_api.h"
#include <ole2.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

#include "host/engine/accessibility.h"
#include "host/win32/oleacc_runtime.h"

namespace host {
class Engine;
}

namespace win32_host {

// Posted to the window by accDoDefaultAction, with the control's index as
// WPARAM: the action runs from the window's own queue, as a click would,
// not inside the client's call (which returns at once, as for the system's
// own buttons), and the frame is presented after it like after any input.
constexpr UINT kDefaultActionMessage = WM_APP + 0x0A11;

class AccessibleClient final : public IAccessible {
public:
    // Starts with one reference, the caller's.
    AccessibleClient(HWND window, host::Engine& engine, const OleaccRuntime& runtime);
    AccessibleClient(const AccessibleClient&) = delete;
    AccessibleClient& operator=(const AccessibleClient&) = delete;

    // The window is going: no call reaches it or the engine after this.
    void disconnect();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: not offered (E_NOTIMPL); clients call the vtable.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

private:
    ~AccessibleClient() = default;

    bool connected() const { return engine_ != nullptr; }
    // The child a VARIANT names: 0 the client itself, 1..count a child;
    // nothing when it names none of them.
    std::optional<long> child_id(const VARIANT& child, std::size_t count) const;
    // The tree now, and the child `child` names in it; E_INVALIDARG when it
    // names none. For calls that take a child id.
    HRESULT resolve(const VARIANT& child, std::vector<host::AccessibleNode>& nodes, long& id) const;
    HRESULT text(const std::string& utf8, BSTR* out) const;
    bool window_has_focus() const;

    LONG references_ = 1;
    HWND window_;
    host::Engine* engine_;
    const OleaccRuntime* runtime_;
};

}  // namespace win32_host
