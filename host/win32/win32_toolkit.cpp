#include "host/win32/win32_toolkit.h"

#include <windowsx.h>

#include <string_view>

#include "host/win32/marker_file.h"
#include "host/win32/resource_ids.h"
#include "launcher/window_description.h"

namespace win32_host {

namespace {

constexpr const char* kWindowClass = "HalvexWebGuard2009LauncherWindow";
// A title bar with the caption and a close box; no minimise or maximise box,
// and a fixed frame (nothing in the program reacts to a change of size).
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kWindowExStyle = 0;

struct EmbeddedPicture {
    std::string_view name;
    int resource_id;
};

constexpr EmbeddedPicture kEmbeddedPictures[] = {
    {launcher::kBackgroundPicture, IDR_BACKGROUND},
    {launcher::kDownloadNormalPicture, IDR_DOWNLOAD_NORMAL},
    {launcher::kDownloadHighlightPicture, IDR_DOWNLOAD_HIGHLIGHT},
    {launcher::kExitPicture, IDR_EXIT},
};

std::int16_t buttons_held(WPARAM wparam) {
    std::int16_t held = 0;
    if (wparam & MK_LBUTTON) held |= host::kLeftButton;
    if (wparam & MK_RBUTTON) held |= host::kRightButton;
    if (wparam & MK_MBUTTON) held |= host::kMiddleButton;
    return held;
}

std::int16_t shift_state(WPARAM wparam) {
    std::int16_t shift = 0;
    if (wparam & MK_SHIFT) shift |= host::kShiftMask;
    if (wparam & MK_CONTROL) shift |= host::kCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= host::kAltMask;
    return shift;
}

// The mouse button a press or release message is about (1 left, 2 right,
// 4 middle); a double-click message counts as a press of that button.
std::int16_t button_of(UINT message) {
    switch (message) {
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP: return host::kRightButton;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MBUTTONUP: return host::kMiddleButton;
        default: return host::kLeftButton;
    }
}

std::string error_text(DWORD code) { return "error " + std::to_string(code); }

}  // namespace

Win32Toolkit::Win32Toolkit(HINSTANCE instance)
    : instance_(instance), form_(launcher::Form1_Description(), kTwipsPerPixel, kTwipsPerPixel) {}

Win32Toolkit::~Win32Toolkit() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (big_icon_ != nullptr) DestroyIcon(big_icon_);
    if (small_icon_ != nullptr) DestroyIcon(small_icon_);
}

// --- Operations ------------------------------------------------------------

bool Win32Toolkit::Previous_Instance() {
    if (instance_mutex_ == nullptr) {
        // One copy per session. The handle stays open until the process ends,
        // so a copy that crashes cannot leave the name taken.
        instance_mutex_ = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
        const DWORD error = GetLastError();
        if (instance_mutex_ == nullptr) {
            Report("launcher: failed: cannot create the instance mutex: " + error_text(error));
            return false;
        }
        another_copy_ = error == ERROR_ALREADY_EXISTS;
    }
    return another_copy_;
}

void Win32Toolkit::End_Program() { ExitProcess(0); }

void Win32Toolkit::Close_Window() {
    // No handler runs after this; the window itself goes as soon as the
    // running handler has returned to the window procedure (after_input), or
    // is never created when this happens during loading.
    form_.close();
}

host::ScreenMetrics Win32Toolkit::Screen_Metrics() {
    host::ScreenMetrics metrics;
    int dpi_x = 96;
    int dpi_y = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
        dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    if (dpi_x <= 0) dpi_x = 96;
    if (dpi_y <= 0) dpi_y = 96;
    metrics.twips_per_pixel_x = 1440.0f / static_cast<float>(dpi_x);
    metrics.twips_per_pixel_y = 1440.0f / static_cast<float>(dpi_y);
    metrics.width_twips =
        static_cast<float>(GetSystemMetrics(SM_CXSCREEN)) * metrics.twips_per_pixel_x;
    metrics.height_twips =
        static_cast<float>(GetSystemMetrics(SM_CYSCREEN)) * metrics.twips_per_pixel_y;
    return metrics;
}

host::PictureRef Win32Toolkit::Load_Picture(const std::string& path) {
    auto picture = std::make_shared<host::Picture>();
    picture->source = path;
    std::string error;
    // The launcher says in its own line that the picture could not be had.
    if (!codec_.decode_file(path, *picture, error)) return nullptr;
    return picture;
}

bool Win32Toolkit::Run_Command(const std::string& command_line, int window_style) {
    // The command line is not parsed: it goes to the system as it is. Only
    // the program "explorer" is named by its full path in the Windows folder,
    // so that no explorer.exe on the medium or in the current folder is
    // started in its place; it also starts in the Windows folder so that it
    // does not keep the medium busy.
    const std::size_t blank = command_line.find_first_of(" \t");
    const std::string first = command_line.substr(0, blank);
    std::string application;
    std::string folder;
    if (lstrcmpiA(first.c_str(), "explorer") == 0) {
        char windows[MAX_PATH];
        const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            folder.assign(windows, n);
            application = folder + "\\explorer.exe";
        }
    }
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(window_style);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(application.empty() ? nullptr : application.c_str(),
                                        line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.empty() ? nullptr : folder.c_str(), &startup,
                                        &process);
    if (!started) return false;  // the launcher reports it
    // Not waited for: the launcher goes on at once.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool Win32Toolkit::Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
    return replace_text_file(path, lines);  // the launcher reports a failure
}

void Win32Toolkit::Report(const std::string& line) {
    const std::string text = line + "\n";
    OutputDebugStringA(text.c_str());
    // Standard error exists only when someone started the program with one
    // (a console or a test harness); a double-clicked program has none.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

// --- The window ---------------------------------------------------------------

RECT Win32Toolkit::outer_rect_at(int left, int top) const {
    int width = 0;
    int height = 0;
    host::client_size(form_, width, height);
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, kWindowStyle, FALSE, kWindowExStyle);
    // Left and Top place the outer frame's corner, which is what a window's
    // position means on Windows (SetWindowPos, the window rectangle).
    OffsetRect(&rect, left - rect.left, top - rect.top);
    return rect;
}

void Win32Toolkit::decode_embedded_pictures() {
    for (const host::PictureRef& picture : form_.embedded_pictures()) {
        int id = 0;
        for (const EmbeddedPicture& e : kEmbeddedPictures)
            if (e.name == picture->source) id = e.resource_id;
        HRSRC found = id != 0 ? FindResourceA(instance_, MAKEINTRESOURCEA(id), RT_RCDATA)
                              : nullptr;
        HGLOBAL loaded = found != nullptr ? LoadResource(instance_, found) : nullptr;
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes == nullptr) {
            Report("launcher: failed: embedded picture missing: " + picture->source);
            continue;
        }
        // Filled in place: the controls share these objects.
        const int described_width = picture->width;
        const int described_height = picture->height;
        std::string error;
        if (!codec_.decode_memory(bytes, SizeofResource(instance_, found), *picture, error)) {
            Report("launcher: failed: cannot decode embedded picture " + picture->source + ": " + error);
            continue;
        }
        if (picture->width != described_width || picture->height != described_height)
            Report("launcher: failed: embedded picture " + picture->source + " is " +
                   std::to_string(picture->width) + "x" + std::to_string(picture->height) +
                   ", not " + std::to_string(described_width) + "x" +
                   std::to_string(described_height));
    }
    form_.mark_dirty();
}

void Win32Toolkit::load_icons_and_cursors() {
    big_icon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDI_WINDOW), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0));
    small_icon_ = static_cast<HICON>(
        LoadImageA(instance_, MAKEINTRESOURCEA(IDI_WINDOW), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // The hand's hot spot (the fingertip, column 12, row 1) is in the file.
    hand_ = static_cast<HCURSOR>(LoadImageA(instance_, MAKEINTRESOURCEA(IDC_HAND_POINTER),
                                            IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    arrow_ = LoadCursorA(nullptr, IDC_ARROW);
    if (big_icon_ == nullptr || small_icon_ == nullptr) Report("launcher: failed: window icon missing");
    if (hand_ == nullptr) {
        Report("launcher: failed: hand pointer missing");
        hand_ = arrow_;
    }
}

void Win32Toolkit::Show_Window() {
    if (window_ != nullptr || form_.closed()) return;
    decode_embedded_pictures();
    load_icons_and_cursors();

    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    // No CS_DBLCLKS: the second press of a double click arrives as a press,
    // so every press is undone by exactly one release.
    window_class.style = 0;
    window_class.lpfnWndProc = &Win32Toolkit::window_procedure;
    window_class.hInstance = instance_;
    window_class.hIcon = big_icon_;
    window_class.hIconSm = small_icon_;
    window_class.hCursor = nullptr;  // chosen per pixel in WM_SETCURSOR
    window_class.hbrBackground = nullptr;  // the frame covers the client area
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassExA(&window_class) == 0) {
        Report("launcher: failed: cannot register the window class: " + error_text(GetLastError()));
        return;
    }

    const RECT outer = outer_rect_at(host::to_pixels(form_.Left(), kTwipsPerPixel),
                                     host::to_pixels(form_.Top(), kTwipsPerPixel));
    window_ = CreateWindowExA(kWindowExStyle, kWindowClass, form_.description().caption,
                              kWindowStyle, outer.left, outer.top, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        Report("launcher: failed: cannot create the window: " + error_text(GetLastError()));
        return;
    }
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

int Win32Toolkit::run(host::FormEvents& events) {
    router_.emplace(form_, events);
    // Nothing here touches the display before the load handler: its
    // start-up decisions (another copy, the marker, the suite) end a
    // silenced launcher before user32 connects to the display. The load
    // handler always places the window, so the centred start position of a
    // freshly built window is never seen and is not computed.
    events.Form_Load();
    if (form_.closed()) return 0;
    Show_Window();
    if (window_ == nullptr) return 1;

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
        if (form_.closed() && window_ != nullptr) DestroyWindow(window_);
    }
    return 0;
}

LRESULT CALLBACK Win32Toolkit::window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Toolkit*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    return self->handle(hwnd, message, wparam, lparam);
}

void Win32Toolkit::after_input() {
    if (window_ == nullptr) return;
    if (form_.closed()) {
        DestroyWindow(window_);
        return;
    }
    if (form_.needs_redraw()) InvalidateRect(window_, nullptr, FALSE);
}

void Win32Toolkit::paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (form_.needs_redraw() || frame_.argb.empty()) host::compose(form_, frame_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = frame_.width;
    info.bmiHeader.biHeight = -frame_.height;  // top-down rows, as the frame holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0xFFRRGGBB words are B, G, R, A bytes
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(frame_.width),
                      static_cast<DWORD>(frame_.height), 0, 0, 0,
                      static_cast<UINT>(frame_.height), frame_.argb.data(), &info,
                      DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
}

LRESULT Win32Toolkit::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!router_) return DefWindowProcA(hwnd, message, wparam, lparam);
    host::Router& router = *router_;
    const int x = GET_X_LPARAM(lparam);
    const int y = GET_Y_LPARAM(lparam);
    switch (message) {
        case WM_MOUSEMOVE:
            router.pointer_moved(x, y, buttons_held(wparam), shift_state(wparam));
            after_input();
            return 0;

        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            // The pressed control keeps the pointer until its release, even
            // outside the window.
            SetCapture(hwnd);
            router.button_pressed(button_of(message), x, y, shift_state(wparam));
            after_input();
            return 0;

        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            router.button_released(button_of(message), x, y, shift_state(wparam));
            if (!router.has_capture() && GetCapture() == hwnd) ReleaseCapture();
            after_input();
            return 0;

        case WM_KEYUP:
            if (wparam == VK_SPACE) {
                router.space_released();
                after_input();
                return 0;
            }
            break;

        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT) {
                POINT pointer;
                GetCursorPos(&pointer);
                ScreenToClient(hwnd, &pointer);
                SetCursor(router.cursor_at(pointer.x, pointer.y) == host::Cursor::Hand ? hand_
                                                                                      : arrow_);
                return TRUE;
            }
            break;

        case WM_ERASEBKGND:
            return 1;  // the frame covers every pixel

        case WM_PAINT:
            paint(hwnd);
            return 0;

        case WM_CLOSE:
            // The close box ends the program, like the exit button.
            form_.close();
            DestroyWindow(hwnd);
            return 0;

        case WM_DESTROY:
            form_.close();
            window_ = nullptr;
            PostQuitMessage(0);
            return 0;

        default: break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace win32_host
