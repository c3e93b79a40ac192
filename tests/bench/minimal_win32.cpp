// The baseline for the first-frame benchmark under Wine: the least a Win32
// program does to show the launcher's poster as the launcher does. The JPEG
// is a resource of the program (RCDATA 1), decoded by OLE's picture loader
// (CreateStreamOnHGlobal, OleLoadPicture) into a bitmap; one window with the
// launcher's frame style and place (the outer frame at 193,145, as the
// launcher on a 1024 x 768 screen) copies it on WM_PAINT and stays open until
// closed, for the benchmark's pixel probe.
// Built with the same cross compiler and static flags as launcher.exe.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstring>

namespace {

constexpr int kWidth = 740;
constexpr int kHeight = 357;
HBITMAP poster = nullptr;

bool load_poster(HINSTANCE instance) {
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = found != nullptr ? SizeofResource(instance, found) : 0;
    if (bytes == nullptr || size == 0 || FAILED(CoInitialize(nullptr))) return false;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes, size);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) return false;
    IPicture* picture = nullptr;
    const HRESULT read = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                                        reinterpret_cast<void**>(&picture));
    stream->Release();
    OLE_HANDLE handle = 0;
    if (FAILED(read) || picture == nullptr || FAILED(picture->get_Handle(&handle))) return false;
    // The picture object is kept alive with its bitmap for the program's life.
    poster = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
    return true;
}

LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, poster);
            BitBlt(dc, 0, 0, kWidth, kHeight, source, 0, 0, SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (!load_poster(instance)) return 1;
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    window_class.lpszClassName = "MinimalFirstFrame";
    RegisterClassExA(&window_class);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT rect{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    HWND hwnd = CreateWindowExA(0, "MinimalFirstFrame", "Minimal First Frame", style, 193, 145,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance,
                                nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
