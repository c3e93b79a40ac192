/*
 * Declares DPI awareness and reads densities by trying each newer system function found at run
 * time, falling back step by step to older ones. Every density it reports passes through
 * clamp_dpi, or is the default 96.
 */
#include "host/win32/dpi_awareness.h"

#include "host/win32/runtime_functions.h"

namespace win32_host {

namespace {

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and PROCESS_PER_MONITOR_DPI_AWARE.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kMdtEffectiveDpi = 0;

}  // namespace

void become_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = runtime_function_as<SetContext>(RuntimeFunction::SetProcessDpiAwarenessContext))
        if (set(kPerMonitorAwareV2) || GetLastError() == ERROR_ACCESS_DENIED) return;  // denied: already set
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = runtime_function_as<SetAwareness>(RuntimeFunction::SetProcessDpiAwareness)) {
        const HRESULT result = set(kProcessPerMonitorDpiAware);
        // An access-denied result counts as done, as in the call above, so no weaker level is
        // tried.
        if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
    }
    using SetAware = BOOL(WINAPI*)();
    // Last resort: system-wide awareness, with its result unchecked; without this function nothing
    // is declared.
    if (auto set = runtime_function_as<SetAware>(RuntimeFunction::SetProcessDPIAware)) set();
}

int primary_screen_dpi() {
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto get = runtime_function_as<GetDpiForMonitor>(RuntimeFunction::GetDpiForMonitor)) {
        const POINT origin{0, 0};
        UINT x = 0, y = 0;
        // The monitor holding the origin is the primary one; a zero x falls through to the device
        // context.
        if (SUCCEEDED(get(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), kMdtEffectiveDpi, &x, &y)) &&
            x > 0)
            return clamp_dpi(static_cast<int>(x));
    }
    // 96 stands when GetDC fails, and a non-positive LOGPIXELSX also gives 96.
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? clamp_dpi(dpi) : 96;
}

int clamp_dpi(int dpi) {
    constexpr int kLowest = 48;
    constexpr int kHighest = 960;
    // For example, 30 gives 48, 1200 gives 960, and 144 stays 144.
    return dpi < kLowest ? kLowest : dpi > kHighest ? kHighest : dpi;
}

void adjust_window_rect_for_dpi(RECT& rect, DWORD style, DWORD ex_style, int dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    if (auto adjust = runtime_function_as<AdjustForDpi>(RuntimeFunction::AdjustWindowRectExForDpi))
        if (adjust(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi))) return;
    // Reached when the per-DPI function is missing or fails; this call ignores dpi.
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

}  // namespace win32_host
