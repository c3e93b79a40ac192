// What a screen reader sees of the launcher's window, for the Wine tests.
//
// Finds the window by its caption, takes its client object through
// AccessibleObjectFromWindow(OBJID_CLIENT) as any MSAA client does (from
// another process, so through COM's marshalling) and runs the commands given,
// in order:
//   list           the client, then one line per child: name, role, state,
//                  screen location, default action, description; then the
//                  order accNavigate gives forwards and backwards
//   focus          the child accFocus names
//   parent         the role of the client's parent object
//   hit X Y        the child accHitTest finds at client pixel X,Y
//   do NAME        accDoDefaultAction on the child of that name
//   select NAME    accSelect(SELFLAG_TAKEFOCUS) on it
//   window         the window's own object (OBJID_WINDOW): whether there is
//                  one, its name and role (or the error each call gave), and
//                  the window's caption
//   watch          from now on, print the window's events: its creation and
//                  foreground, focus events with whether the window was the
//                  foreground window then, state changes with the child's
//                  new state as the event's object gives it (prints
//                  "watching" once the hook is in place; it may be set
//                  before the window exists)
//   await-window S wait up to S seconds for the window, handling events
//   away-and-back  shows a window of its own in the foreground, then brings
//                  the launcher's back (prints "away" and "back")
//   pump MS        handle messages (and print events) for MS milliseconds
//   await-close S  wait up to S seconds for the window to go, then call the
//                  object it left behind and print what the call returned
// Prints one line per answer; exits 0, or 1 when a call failed or a name
// was not found, 2 when the window or its object cannot be had. The window
// is looked for (10 s at most) by the first command that needs it.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kCaption = "Halvex Web Guard 2009";

HWND window = nullptr;
IAccessible* client = nullptr;
int failures = 0;

std::string utf8(BSTR text) {
    if (text == nullptr) return {};
    const int wide_length = static_cast<int>(SysStringLen(text));
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, wide_length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wide_length, out.data(), length, nullptr, nullptr);
    return out;
}

VARIANT child_variant(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

void fail(const char* what, HRESULT hr) {
    std::printf("error %s hr=0x%08lx\n", what, static_cast<unsigned long>(hr));
    ++failures;
}

std::string text_of(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, BSTR*), LONG id) {
    BSTR text = nullptr;
    const HRESULT hr = (client->*getter)(child_variant(id), &text);
    std::string out = SUCCEEDED(hr) ? utf8(text) : std::string("<error>");
    SysFreeString(text);
    return out;
}

const char* role_name(LONG role) {
    switch (role) {
        case ROLE_SYSTEM_CLIENT: return "client";
        case ROLE_SYSTEM_WINDOW: return "window";
        case ROLE_SYSTEM_PUSHBUTTON: return "pushbutton";
        case ROLE_SYSTEM_LINK: return "link";
        case ROLE_SYSTEM_CHECKBUTTON: return "checkbutton";
        case ROLE_SYSTEM_GRAPHIC: return "graphic";
        default: return "other";
    }
}

std::string role_of(IAccessible* object, LONG id) {
    VARIANT role;
    VariantInit(&role);
    const HRESULT hr = object->get_accRole(child_variant(id), &role);
    std::string out = hr == S_OK && role.vt == VT_I4 ? role_name(role.lVal) : "<error>";
    VariantClear(&role);
    return out;
}

std::string state_text(IAccessible* object, const VARIANT& child) {
    VARIANT state;
    VariantInit(&state);
    const HRESULT hr = object->get_accState(child, &state);
    if (hr != S_OK || state.vt != VT_I4) return "<error>";
    static const struct {
        LONG bit;
        const char* name;
    } names[] = {{STATE_SYSTEM_UNAVAILABLE, "unavailable"},
                 {STATE_SYSTEM_FOCUSED, "focused"},
                 {STATE_SYSTEM_CHECKED, "checked"},
                 {STATE_SYSTEM_MIXED, "mixed"},
                 {STATE_SYSTEM_READONLY, "readonly"},
                 {STATE_SYSTEM_INVISIBLE, "invisible"},
                 {STATE_SYSTEM_OFFSCREEN, "offscreen"},
                 {STATE_SYSTEM_FOCUSABLE, "focusable"},
                 {STATE_SYSTEM_LINKED, "linked"}};
    std::string out;
    LONG rest = state.lVal;
    for (const auto& n : names) {
        if ((rest & n.bit) == 0) continue;
        out += out.empty() ? "" : ",";
        out += n.name;
        rest &= ~n.bit;
    }
    if (rest != 0) out += (out.empty() ? "" : ",") + std::to_string(rest);
    return out.empty() ? "none" : out;
}

std::string state_of(LONG id) { return state_text(client, child_variant(id)); }

std::string location_of(LONG id) {
    LONG x = 0, y = 0, w = 0, h = 0;
    if (client->accLocation(&x, &y, &w, &h, child_variant(id)) != S_OK) return "<error>";
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
}

LONG child_count() {
    LONG count = 0;
    const HRESULT hr = client->get_accChildCount(&count);
    if (FAILED(hr)) fail("get_accChildCount", hr);
    return count;
}

// The ids accNavigate visits from `first` in `direction` until it stops.
std::string walk(LONG first_direction, LONG direction) {
    std::string out;
    VARIANT at;
    VariantInit(&at);
    HRESULT hr = client->accNavigate(first_direction, child_variant(CHILDID_SELF), &at);
    for (int steps = 0; hr == S_OK && at.vt == VT_I4 && steps < 32; ++steps) {
        out += (out.empty() ? "" : ",") + std::to_string(at.lVal);
        const LONG from = at.lVal;
        VariantInit(&at);
        hr = client->accNavigate(direction, child_variant(from), &at);
    }
    if (FAILED(hr)) fail("accNavigate", hr);
    return out;
}

void list() {
    const LONG count = child_count();
    std::printf("client name=\"%s\" role=%s state=%s location=%s children=%ld\n",
                text_of(&IAccessible::get_accName, CHILDID_SELF).c_str(),
                role_of(client, CHILDID_SELF).c_str(), state_of(CHILDID_SELF).c_str(),
                location_of(CHILDID_SELF).c_str(), static_cast<long>(count));
    for (LONG id = 1; id <= count; ++id) {
        IDispatch* object = reinterpret_cast<IDispatch*>(1);
        const HRESULT hr = client->get_accChild(child_variant(id), &object);
        std::printf(
            "child %ld name=\"%s\" role=%s state=%s location=%s action=\"%s\" simple=%s "
            "description=\"%s\"\n",
            static_cast<long>(id), text_of(&IAccessible::get_accName, id).c_str(),
            role_of(client, id).c_str(), state_of(id).c_str(), location_of(id).c_str(),
            text_of(&IAccessible::get_accDefaultAction, id).c_str(),
            hr == S_FALSE && object == nullptr ? "yes" : "no",
            text_of(&IAccessible::get_accDescription, id).c_str());
        if (hr == S_OK && object != nullptr) object->Release();
    }
    std::printf("order next=%s previous=%s\n", walk(NAVDIR_FIRSTCHILD, NAVDIR_NEXT).c_str(),
                walk(NAVDIR_LASTCHILD, NAVDIR_PREVIOUS).c_str());
    std::fflush(stdout);
}

LONG child_named(const std::string& name) {
    const LONG count = child_count();
    for (LONG id = 1; id <= count; ++id)
        if (text_of(&IAccessible::get_accName, id) == name) return id;
    std::printf("error no child named \"%s\"\n", name.c_str());
    ++failures;
    return -1;
}

void print_child(const char* what, const VARIANT& v, HRESULT hr) {
    if (v.vt == VT_I4)
        std::printf("%s child=%ld\n", what, static_cast<long>(v.lVal));
    else
        std::printf("%s none hr=0x%08lx\n", what, static_cast<unsigned long>(hr));
}

bool is_launcher_window(HWND hwnd) {
    if (hwnd == nullptr) return false;
    if (hwnd == window) return true;
    char caption[64] = {};
    GetWindowTextA(hwnd, caption, sizeof caption);
    return std::string(caption) == kCaption && GetAncestor(hwnd, GA_ROOT) == hwnd;
}

void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (!is_launcher_window(hwnd)) return;
    if (event == EVENT_SYSTEM_FOREGROUND) {
        std::printf("event foreground\n");
    } else if (event == EVENT_OBJECT_CREATE && object == OBJID_WINDOW && child == CHILDID_SELF) {
        std::printf("event create\n");
    } else if (event == EVENT_OBJECT_FOCUS && object == OBJID_CLIENT) {
        std::printf("event focus child=%ld foreground=%s\n", static_cast<long>(child),
                    GetForegroundWindow() == hwnd ? "yes" : "no");
    } else if (event == EVENT_OBJECT_STATECHANGE && object == OBJID_CLIENT) {
        // As a screen reader does: the event's object, asked for its state.
        IAccessible* source = nullptr;
        VARIANT source_child;
        VariantInit(&source_child);
        const HRESULT hr = AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object),
                                                     static_cast<DWORD>(child), &source, &source_child);
        const std::string state = SUCCEEDED(hr) && source != nullptr ? state_text(source, source_child)
                                                                     : "<error>";
        if (source != nullptr) source->Release();
        VariantClear(&source_child);
        std::printf("event state child=%ld state=%s\n", static_cast<long>(child), state.c_str());
    } else {
        return;
    }
    std::fflush(stdout);
}

void pump(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(end - now) <= 0) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    }
}

// Finds the window, handling events meanwhile; false when it does not come
// within `seconds`.
bool find_window(DWORD seconds) {
    if (window != nullptr) return true;
    const DWORD end = GetTickCount() + seconds * 1000;
    while ((window = FindWindowA(nullptr, kCaption)) == nullptr) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0) {
            std::printf("error no window captioned \"%s\"\n", kCaption);
            return false;
        }
        pump(100);
    }
    return true;
}

// Takes the window's client object (the window's own code answers it).
bool take_client() {
    if (client != nullptr) return true;
    const HRESULT got = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                   reinterpret_cast<void**>(&client));
    if (FAILED(got) || client == nullptr) {
        fail("AccessibleObjectFromWindow", got);
        client = nullptr;
        return false;
    }
    return true;
}

void window_object() {
    IAccessible* object = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW), IID_IAccessible,
                                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr) {
        fail("AccessibleObjectFromWindow(OBJID_WINDOW)", hr);
        return;
    }
    BSTR name = nullptr;
    const HRESULT named = object->get_accName(child_variant(CHILDID_SELF), &name);
    VARIANT role;
    VariantInit(&role);
    const HRESULT roled = object->get_accRole(child_variant(CHILDID_SELF), &role);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    char name_hr[32], role_hr[32];
    std::snprintf(name_hr, sizeof name_hr, "<hr=0x%08lx>", static_cast<unsigned long>(named));
    std::snprintf(role_hr, sizeof role_hr, "<hr=0x%08lx>", static_cast<unsigned long>(roled));
    std::printf("window object name=\"%s\" role=%s caption=\"%s\"\n",
                named == S_OK ? utf8(name).c_str() : name_hr,
                roled == S_OK && role.vt == VT_I4 ? role_name(role.lVal) : role_hr, caption);
    VariantClear(&role);
    SysFreeString(name);
    object->Release();
}

LRESULT CALLBACK plain_window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The user goes to another window, then comes back to the launcher's.
void away_and_back() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = plain_window;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "msaa_probe_other";
    RegisterClassA(&window_class);
    HWND other = CreateWindowA("msaa_probe_other", "Another window", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, window_class.hInstance, nullptr);
    if (other == nullptr) {
        fail("CreateWindow", HRESULT_FROM_WIN32(GetLastError()));
        return;
    }
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    pump(800);
    std::printf("away foreground=%s\n", GetForegroundWindow() == other ? "other" : "not other");
    std::fflush(stdout);
    SetForegroundWindow(window);
    pump(800);
    std::printf("back foreground=%s\n", GetForegroundWindow() == window ? "launcher" : "not launcher");
    DestroyWindow(other);
}

void await_close(DWORD seconds) {
    std::printf("waiting for the window to close\n");
    std::fflush(stdout);
    const DWORD end = GetTickCount() + seconds * 1000;
    while (IsWindow(window) && static_cast<LONG>(end - GetTickCount()) > 0) pump(50);
    if (IsWindow(window)) {
        fail("the window is still there", E_FAIL);
        return;
    }
    // The object outlives the window for as long as we hold it: calls must
    // fail cleanly, not reach a window or an engine that are gone.
    LONG count = -1;
    const HRESULT hr = client->get_accChildCount(&count);
    std::printf("after close hr=0x%08lx %s\n", static_cast<unsigned long>(hr),
                FAILED(hr) ? "failed" : "succeeded");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (FAILED(CoInitialize(nullptr))) return 2;

    HWINEVENTHOOK hook = nullptr;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& command = args[i];
        const bool has_argument = i + 1 < args.size();
        if (command == "watch") {
            // Every process's events, filtered by window: the hook may be
            // set before the window exists, to see its first events.
            hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_OBJECT_STATECHANGE, nullptr, &on_event, 0,
                                   0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
            if (hook == nullptr) fail("SetWinEventHook", HRESULT_FROM_WIN32(GetLastError()));
            std::printf("watching\n");
            std::fflush(stdout);
            continue;
        }
        if (command == "pump" && has_argument) {
            pump(static_cast<DWORD>(std::atoi(args[++i].c_str())));
            continue;
        }
        const DWORD wait_seconds = command == "await-window" && has_argument
                                       ? static_cast<DWORD>(std::atoi(args[++i].c_str()))
                                       : 10;
        if (!find_window(wait_seconds)) return 2;
        // Only the client object makes the window load oleacc.
        if (command != "await-window" && command != "window" && command != "away-and-back" && !take_client())
            return 2;
        if (command == "await-window") {
            std::printf("window found\n");
        } else if (command == "away-and-back") {
            away_and_back();
        } else if (command == "window") {
            window_object();
        } else if (command == "list") {
            list();
        } else if (command == "focus") {
            VARIANT focus;
            VariantInit(&focus);
            const HRESULT hr = client->get_accFocus(&focus);
            print_child("focus", focus, hr);
            VariantClear(&focus);
        } else if (command == "parent") {
            IDispatch* parent = nullptr;
            IAccessible* accessible = nullptr;
            const HRESULT hr = client->get_accParent(&parent);
            // Wine's window object names no role; that it is an
            // IAccessible is what a client relies on.
            if (hr == S_OK && parent != nullptr &&
                SUCCEEDED(parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible)))) {
                std::printf("parent accessible role=%s\n", role_of(accessible, CHILDID_SELF).c_str());
                accessible->Release();
            } else {
                std::printf("parent none hr=0x%08lx\n", static_cast<unsigned long>(hr));
            }
            if (parent != nullptr) parent->Release();
        } else if (command == "hit" && i + 2 < args.size()) {
            POINT p{std::atoi(args[i + 1].c_str()), std::atoi(args[i + 2].c_str())};
            i += 2;
            ClientToScreen(window, &p);
            VARIANT hit;
            VariantInit(&hit);
            const HRESULT hr = client->accHitTest(p.x, p.y, &hit);
            print_child("hit", hit, hr);
            VariantClear(&hit);
        } else if ((command == "do" || command == "select") && has_argument) {
            const LONG id = child_named(args[++i]);
            if (id < 0) continue;
            const VARIANT child = child_variant(id);
            const HRESULT hr = command == "do" ? client->accDoDefaultAction(child)
                                               : client->accSelect(SELFLAG_TAKEFOCUS, child);
            if (hr != S_OK) fail(command.c_str(), hr);
            std::printf("%s child=%ld hr=0x%08lx\n", command.c_str(), static_cast<long>(id),
                        static_cast<unsigned long>(hr));
        } else if (command == "await-close" && has_argument) {
            await_close(static_cast<DWORD>(std::atoi(args[++i].c_str())));
        } else {
            std::printf("error unknown command \"%s\"\n", command.c_str());
            ++failures;
        }
        std::fflush(stdout);
    }
    if (hook != nullptr) UnhookWinEvent(hook);
    if (client != nullptr) client->Release();
    CoUninitialize();
    return failures == 0 ? 0 : 1;
}
