#include "host/win32/dpi_awareness.h"

#include "host/win32/system_library.h"

namespace win32_host {

namespace {

template <typename Function>
Function look_up(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HMODULE user32() { return GetModuleHandleA("user32.dll"); }

HMODULE shcore() {
    // Windows 8.1 and later; loaded from the system folder only.
    static HMODULE module = static_cast<HMODULE>(load_system_library(L"shcore.dll"));
    return module;
}

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and PROCESS_PER_MONITOR_DPI_AWARE.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kMdtEffectiveDpi = 0;

}  // namespace

void become_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = look_up<SetContext>(user32(), "SetProcessDpiAwarenessContext"))
        if (set(kPerMonitorAwareV2) || GetLastError() == ERROR_ACCESS_DENIED) return;  // denied: already set
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = look_up<SetAwareness>(shcore(), "SetProcessDpiAwareness")) {
        const HRESULT result = set(kProcessPerMonitorDpiAware);
        if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
    }
    using SetAware = BOOL(WINAPI*)();
    if (auto set = look_up<SetAware>(user32(), "SetProcessDPIAware")) set();
}

int primary_screen_dpi() {
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto get = look_up<GetDpiForMonitor>(shcore(), "GetDpiForMonitor")) {
        const POINT origin{0, 0};
        UINT x = 0, y = 0;
        if (SUCCEEDED(get(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), kMdtEffectiveDpi, &x, &y)) && x > 0)
            return static_cast<int>(x);
    }
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

void adjust_window_rect_for_dpi(RECT& rect, DWORD style, DWORD ex_style, int dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    if (auto adjust = look_up<AdjustForDpi>(user32(), "AdjustWindowRectExForDpi"))
        if (adjust(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi))) return;
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

}  // namespace win32_host
