/*
 * Answers Microsoft Active Accessibility (MSAA) queries about the launcher's window by turning
 * each IAccessible call into a read of the engine's accessible children. Child id 0 (CHILDID_SELF)
 * is the client area itself, and id n is the engine's node n-1. resolve fetches the node list
 * afresh on every call, so ids always refer to the engine's current list. Methods check
 * connected() before touching the engine or window, which disconnect clears. Actions go back to
 * the engine either directly (focus) or as a message posted to the window (default action).
 */
#include "host/win32/accessible_client.h"

#include "host/engine/engine.h"

namespace win32_host {

namespace {

// Maps the toolkit's roles to MSAA role constants; None falls through to ROLE_SYSTEM_CLIENT, the
// role the client area itself reports.
LONG role_of(host::AccessibleRole role) {
    switch (role) {
        case host::AccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
        case host::AccessibleRole::Link: return ROLE_SYSTEM_LINK;
        case host::AccessibleRole::CheckBox: return ROLE_SYSTEM_CHECKBUTTON;
        case host::AccessibleRole::Graphic: return ROLE_SYSTEM_GRAPHIC;
        case host::AccessibleRole::None: break;
    }
    return ROLE_SYSTEM_CLIENT;
}

void set_empty(VARIANT* v) { v->vt = VT_EMPTY; }

// VT_I4 is the variant type used here for every child id, role and state this object hands out.
void set_long(VARIANT* v, LONG value) {
    v->vt = VT_I4;
    v->lVal = value;
}

// Half-open test: a node at left 10 with width 20 contains x 10 through 29 but not 30, so adjacent
// nodes never both claim a shared edge.
bool contains(const host::AccessibleNode& node, POINT p) {
    return p.x >= node.left && p.x < node.left + node.width && p.y >= node.top &&
           p.y < node.top + node.height;
}

}  // namespace

// The engine and runtime are kept as plain pointers; nothing here keeps them alive.
AccessibleClient::AccessibleClient(HWND window, host::Engine& engine, const OleaccRuntime& runtime)
    : window_(window), engine_(&engine), runtime_(&runtime) {}

// After this, COM clients may still hold references and call in; guarded methods answer
// CO_E_OBJNOTCONNECTED instead of touching a window or engine that may be gone.
void AccessibleClient::disconnect() {
    engine_ = nullptr;
    window_ = nullptr;
}

// --- IUnknown ------------------------------------------------------------------

HRESULT AccessibleClient::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    // All three interface ids yield the same IAccessible pointer, since IAccessible derives from
    // IDispatch and IUnknown; the AddRef follows COM's rule that a returned interface carries a
    // reference.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Interlocked, so counts stay exact if clients AddRef or Release from other threads.
ULONG AccessibleClient::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG AccessibleClient::Release() {
    const LONG left = InterlockedDecrement(&references_);
    // The object deletes itself at zero, so it has to live on the heap and is never deleted
    // directly.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// --- IDispatch ------------------------------------------------------------------

HRESULT AccessibleClient::GetTypeInfoCount(UINT* count) {
    // No type library is offered: count 0 and E_NOTIMPL, so clients call through the IAccessible
    // vtable rather than Invoke.
    if (count != nullptr) *count = 0;
    return E_NOTIMPL;
}

HRESULT AccessibleClient::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT AccessibleClient::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT AccessibleClient::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

// --- Helpers --------------------------------------------------------------------

std::optional<long> AccessibleClient::child_id(const VARIANT& child, std::size_t count) const {
    // Only integer variants name a child; any other variant type is rejected as an invalid
    // argument.
    long id;
    if (child.vt == VT_I4) {
        id = child.lVal;
    } else if (child.vt == VT_INT) {
        id = child.intVal;
    } else {
        return std::nullopt;
    }
    // Valid ids run from 0 (self) to count: with 3 nodes, 3 is the last node, while 4 and -1 are
    // rejected.
    if (id < 0 || static_cast<std::size_t>(id) > count) return std::nullopt;
    return id;
}

HRESULT AccessibleClient::resolve(const VARIANT& child, std::vector<host::AccessibleNode>& nodes,
                                  long& id) const {
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    // A fresh copy per call keeps nodes[id - 1] valid for the rest of that call even if the
    // engine's list changes meanwhile.
    nodes = engine_->accessible_children();
    const std::optional<long> named = child_id(child, nodes.size());
    if (!named) return E_INVALIDARG;
    id = *named;
    return S_OK;
}

HRESULT AccessibleClient::text(const std::string& utf8, BSTR* out) const {
    *out = nullptr;
    // S_FALSE with a null string is MSAA's way of saying the property is absent, so empty text is
    // not an error.
    if (utf8.empty()) return S_FALSE;
    // First pass only measures: with an explicit byte count and no NUL, length is the UTF-16 units
    // for exactly those bytes.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                           0);
    if (length <= 0) return E_FAIL;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    *out = runtime_->sys_alloc_string_len(wide.data(), static_cast<UINT>(length));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A child shows as focused only while the window holds the keyboard focus,
// as the system's own controls do; the engine keeps its focus regardless.
bool AccessibleClient::window_has_focus() const { return GetFocus() == window_; }

// --- The tree --------------------------------------------------------------------

HRESULT AccessibleClient::get_accParent(IDispatch** parent) {
    if (parent == nullptr) return E_INVALIDARG;
    *parent = nullptr;
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    // The window's frame, as the system describes it.
    const HRESULT hr = runtime_->accessible_object_from_window(
        window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(parent));
    // A failed lookup is reported as "no parent" (S_FALSE with null), not as an error from this
    // object.
    if (FAILED(hr)) {
        *parent = nullptr;
        return S_FALSE;
    }
    return hr;
}

HRESULT AccessibleClient::get_accChildCount(LONG* count) {
    if (count == nullptr) return E_INVALIDARG;
    *count = 0;
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<LONG>(engine_->accessible_children().size());
    return S_OK;
}

HRESULT AccessibleClient::get_accChild(VARIANT child, IDispatch** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    // Every child is a simple element, reached through this object.
    return id == CHILDID_SELF ? E_INVALIDARG : S_FALSE;
}

HRESULT AccessibleClient::get_accName(VARIANT child, BSTR* name) {
    if (name == nullptr) return E_INVALIDARG;
    *name = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    // The client area is named by the window's caption; a child uses its node's name.
    if (id == CHILDID_SELF) return text(engine_->form().description().caption, name);
    return text(nodes[static_cast<std::size_t>(id - 1)].name, name);
}

HRESULT AccessibleClient::get_accValue(VARIANT child, BSTR* value) {
    if (value == nullptr) return E_INVALIDARG;
    *value = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    // The child is still validated first, so a bad id gives E_INVALIDARG rather than
    // DISP_E_MEMBERNOTFOUND.
    return DISP_E_MEMBERNOTFOUND;  // nothing here has a value
}

HRESULT AccessibleClient::get_accDescription(VARIANT child, BSTR* description) {
    if (description == nullptr) return E_INVALIDARG;
    *description = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    // The client area has no description of its own; the poster node carries the window's
    // description.
    if (id == CHILDID_SELF) return S_FALSE;
    return text(nodes[static_cast<std::size_t>(id - 1)].description, description);
}

HRESULT AccessibleClient::get_accRole(VARIANT child, VARIANT* role) {
    if (role == nullptr) return E_INVALIDARG;
    set_empty(role);
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    set_long(role,
             id == CHILDID_SELF ? ROLE_SYSTEM_CLIENT : role_of(nodes[static_cast<std::size_t>(id - 1)].role));
    return S_OK;
}

HRESULT AccessibleClient::get_accState(VARIANT child, VARIANT* state) {
    if (state == nullptr) return E_INVALIDARG;
    set_empty(state);
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    const bool window_focused = window_has_focus();
    LONG bits = 0;
    if (id == CHILDID_SELF) {
        // The client area reports focus only while the window has it and no child claims it, so at
        // most one of self or a child is reported focused when only one node is.
        bits = STATE_SYSTEM_FOCUSABLE;
        bool child_focused = false;
        for (const host::AccessibleNode& node : nodes) child_focused = child_focused || node.focused;
        if (window_focused && !child_focused) bits |= STATE_SYSTEM_FOCUSED;
    } else {
        const host::AccessibleNode& node = nodes[static_cast<std::size_t>(id - 1)];
        if (node.focusable) bits |= STATE_SYSTEM_FOCUSABLE;
        if (node.focused && window_focused) bits |= STATE_SYSTEM_FOCUSED;
        if (node.checked) bits |= STATE_SYSTEM_CHECKED;
        if (node.mixed) bits |= STATE_SYSTEM_MIXED;
        // Links are marked linked and the poster graphic read-only, as the system's own link and
        // image elements are.
        if (node.role == host::AccessibleRole::Link) bits |= STATE_SYSTEM_LINKED;
        if (node.role == host::AccessibleRole::Graphic) bits |= STATE_SYSTEM_READONLY;
    }
    set_long(state, bits);
    return S_OK;
}

HRESULT AccessibleClient::get_accHelp(VARIANT child, BSTR* help) {
    if (help == nullptr) return E_INVALIDARG;
    *help = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    return S_FALSE;
}

HRESULT AccessibleClient::get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) {
    if (file == nullptr || topic == nullptr) return E_INVALIDARG;
    *file = nullptr;
    *topic = -1;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    return S_FALSE;
}

HRESULT AccessibleClient::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (shortcut == nullptr) return E_INVALIDARG;
    *shortcut = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    return S_FALSE;  // reached with Tab, no access keys
}

HRESULT AccessibleClient::get_accFocus(VARIANT* child) {
    if (child == nullptr) return E_INVALIDARG;
    set_empty(child);
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    if (!window_has_focus()) return S_FALSE;
    const std::vector<host::AccessibleNode> nodes = engine_->accessible_children();
    // The last focused node in the list wins; when none is focused the client area itself holds
    // the focus.
    LONG focused = CHILDID_SELF;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].focused) focused = static_cast<LONG>(i + 1);
    set_long(child, focused);
    return S_OK;
}

HRESULT AccessibleClient::get_accSelection(VARIANT* children) {
    if (children == nullptr) return E_INVALIDARG;
    set_empty(children);
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    return S_FALSE;  // nothing here is selectable
}

HRESULT AccessibleClient::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (action == nullptr) return E_INVALIDARG;
    *action = nullptr;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    if (id == CHILDID_SELF) return S_FALSE;
    return text(nodes[static_cast<std::size_t>(id - 1)].default_action, action);
}

// --- Actions ---------------------------------------------------------------------

HRESULT AccessibleClient::accSelect(LONG flags, VARIANT child) {
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    constexpr LONG known = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_EXTENDSELECTION |
                           SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION;
    // Unknown flags, or adding and removing selection at once, are malformed requests; TAKEFOCUS
    // mixed with any selection flag is well formed but unsupported below.
    if ((flags & ~known) != 0 ||
        ((flags & SELFLAG_ADDSELECTION) != 0 && (flags & SELFLAG_REMOVESELECTION) != 0))
        return E_INVALIDARG;
    // Only the focus can be taken: nothing here is selectable.
    if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    if (id == CHILDID_SELF) {
        // SetFocus's answer is ignored because success is judged by who holds the focus
        // afterwards.
        SetFocus(window_);  // answers the window that had the focus, maybe none
        return GetFocus() == window_ ? S_OK : S_FALSE;
    }
    // The engine decides whether that node can take focus; a node that cannot, such as one with no
    // Tab place, answers DISP_E_MEMBERNOTFOUND.
    return engine_->focus_child(static_cast<std::size_t>(id - 1)) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleClient::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_INVALIDARG;
    *left = *top = *width = *height = 0;
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    // The client area's own corner is (0, 0) in client coordinates; nodes already hold
    // client-relative places.
    POINT corner{0, 0};
    if (id == CHILDID_SELF) {
        RECT client{};
        if (!GetClientRect(window_, &client)) return E_FAIL;
        *width = client.right - client.left;
        *height = client.bottom - client.top;
    } else {
        const host::AccessibleNode& node = nodes[static_cast<std::size_t>(id - 1)];
        corner = {node.left, node.top};
        *width = node.width;
        *height = node.height;
    }
    // Screen coordinates, as every location in MSAA.
    if (!ClientToScreen(window_, &corner)) return E_FAIL;
    *left = corner.x;
    *top = corner.y;
    return S_OK;
}

HRESULT AccessibleClient::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    if (end == nullptr) return E_INVALIDARG;
    set_empty(end);
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(start, nodes, id); hr != S_OK) return hr;
    const long count = static_cast<long>(nodes.size());
    long to = 0;
    switch (direction) {
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
            // A simple element has no children of its own.
            if (id != CHILDID_SELF) return E_INVALIDARG;
            if (count == 0) return S_FALSE;
            // With 3 nodes, FIRSTCHILD gives 1 and LASTCHILD gives 3; with none there is nothing
            // to reach.
            to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
            break;
        case NAVDIR_NEXT:
        case NAVDIR_PREVIOUS:
            // The client's own siblings belong to the window's object.
            if (id == CHILDID_SELF) return S_FALSE;
            // From 3 of 3, NEXT gives 4, which is past count and answers S_FALSE, as PREVIOUS from
            // 1 does.
            to = direction == NAVDIR_NEXT ? id + 1 : id - 1;
            if (to < 1 || to > count) return S_FALSE;
            break;
        case NAVDIR_UP:
        case NAVDIR_DOWN:
        case NAVDIR_LEFT:
        // Spatial navigation is not offered; clients fall back to NEXT and PREVIOUS.
        case NAVDIR_RIGHT: return DISP_E_MEMBERNOTFOUND;
        default: return E_INVALIDARG;
    }
    set_long(end, to);
    return S_OK;
}

HRESULT AccessibleClient::accHitTest(LONG x, LONG y, VARIANT* child) {
    if (child == nullptr) return E_INVALIDARG;
    set_empty(child);
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    POINT p{x, y};
    RECT client{};
    // The point arrives in screen coordinates and nodes are client-relative, so it is converted
    // before any test.
    if (!ScreenToClient(window_, &p) || !GetClientRect(window_, &client)) return E_FAIL;
    if (!PtInRect(&client, p)) return S_FALSE;
    const std::vector<host::AccessibleNode> nodes = engine_->accessible_children();
    // Controls lie over the poster, which fills the client area.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Pass 0 tests nodes tied to a control and pass 1 the rest (the poster), so a control
            // wins over the poster beneath it; within a pass the earliest node in the list wins.
            if (nodes[i].control.has_value() == (pass == 0) && contains(nodes[i], p)) {
                set_long(child, static_cast<LONG>(i + 1));
                return S_OK;
            }
        }
    }
    // Inside the client area but on no node: the client area itself.
    set_long(child, CHILDID_SELF);
    return S_OK;
}

HRESULT AccessibleClient::accDoDefaultAction(VARIANT child) {
    std::vector<host::AccessibleNode> nodes;
    long id = 0;
    if (const HRESULT hr = resolve(child, nodes, id); hr != S_OK) return hr;
    if (id == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
    const host::AccessibleNode& node = nodes[static_cast<std::size_t>(id - 1)];
    if (!node.control) return DISP_E_MEMBERNOTFOUND;  // the poster does nothing
    // Posted, not sent: the control index travels in wParam, the window procedure performs the
    // action later on its own thread, and S_OK only means the message was queued.
    return PostMessageA(window_, kDefaultActionMessage, static_cast<WPARAM>(*node.control), 0) ? S_OK
                                                                                               : E_FAIL;
}

// Names and values are read-only here.
HRESULT AccessibleClient::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT AccessibleClient::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace win32_host
