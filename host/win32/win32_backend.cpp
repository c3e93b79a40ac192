#include "host/win32/win32_backend.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <new>


#include "host/win32/dpi_awareness.h"
#include "host/win32/marker_file.h"
#include "host/win32/resource_ids.h"

namespace win32_host {

namespace {

// A title bar with the caption and a close box; no minimise or maximise box,
// and a fixed frame (nothing in the program reacts to a change of size).
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kWindowExStyle = 0;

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

host::Key key_of(WPARAM virtual_key) {
    switch (virtual_key) {
        case VK_TAB: return host::Key::Tab;
        case VK_SPACE: return host::Key::Space;
        case VK_RETURN: return host::Key::Enter;
        case VK_ESCAPE: return host::Key::Escape;
        default: return host::Key::Other;
    }
}

std::int16_t keyboard_shift_state() {
    std::int16_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= host::kShiftMask;
    if (GetKeyState(VK_CONTROL) < 0) shift |= host::kCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= host::kAltMask;
    return shift;
}

constexpr UINT kWmDpiChanged = 0x02E0;  // WM_DPICHANGED, Windows 8.1 and later

std::string error_text(DWORD code) { return "error " + std::to_string(code); }

}  // namespace

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {}

Win32Backend::~Win32Backend() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (big_icon_ != nullptr) DestroyIcon(big_icon_);
    if (small_icon_ != nullptr) DestroyIcon(small_icon_);
}

// --- Operations ------------------------------------------------------------

bool Win32Backend::Previous_Instance() {
    if (instance_mutex_ == nullptr) {
        // One copy per session, under the name the form's description gives.
        // The handle stays open until the process ends, so a copy that
        // crashes cannot leave the name taken.
        const char* name = toolkit().form().description().instance_mutex;
        if (name == nullptr) {
            toolkit().Report_Failure("no instance mutex named; another copy would go unnoticed");
            return false;
        }
        instance_mutex_ = CreateMutexA(nullptr, FALSE, name);
        const DWORD error = GetLastError();
        if (instance_mutex_ == nullptr) {
            toolkit().Report_Failure("cannot create the instance mutex: " + error_text(error));
            return false;
        }
        another_copy_ = error == ERROR_ALREADY_EXISTS;
    }
    return another_copy_;
}

void Win32Backend::End_Program() { ExitProcess(0); }

host::ScreenMetrics Win32Backend::Screen_Metrics() {
    // The first thing that looks at the screen: from here on the program
    // sees real pixels, and follows the density of the screen it is on.
    if (dpi_ == 0) {
        become_dpi_aware();
        dpi_ = primary_screen_dpi();
    }
    host::ScreenMetrics metrics;
    metrics.twips_per_pixel_x = 1440.0f / static_cast<float>(dpi_);
    metrics.twips_per_pixel_y = metrics.twips_per_pixel_x;
    metrics.width_twips =
        static_cast<float>(GetSystemMetrics(SM_CXSCREEN)) * metrics.twips_per_pixel_x;
    metrics.height_twips =
        static_cast<float>(GetSystemMetrics(SM_CYSCREEN)) * metrics.twips_per_pixel_y;
    return metrics;
}

host::PictureRef Win32Backend::Load_Picture(const std::string& path) {
    auto picture = std::make_shared<host::Picture>();
    picture->source = path;
    std::string error;
    // The launcher says in its own line that the picture could not be had.
    if (!codec_.decode_file(path, *picture, error)) return nullptr;
    return picture;
}

std::string Win32Backend::Picture_File_Identity(const std::string& path) {
    // A file replaced or changed on disk has another size, write time or
    // creation time.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
    const auto number = [](DWORD high, DWORD low) {
        return std::to_string((static_cast<unsigned long long>(high) << 32) | low);
    };
    return number(data.nFileSizeHigh, data.nFileSizeLow) + ":" +
           number(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime) + ":" +
           number(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
}

bool Win32Backend::Run_Command(const std::string& command_line, int window_style) {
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

bool Win32Backend::Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
    return replace_text_file(path, lines);  // the launcher reports a failure
}

void Win32Backend::Write_Report_Line(const std::string& line) {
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

bool Win32Backend::Work_Area(int client_width, int client_height, host::WorkArea& area) {
    RECT work{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return false;
    area.left = work.left;
    area.top = work.top;
    area.width = work.right - work.left;
    area.height = work.bottom - work.top;
    // The window is placed by its frame's corner.
    const RECT outer = outer_rect_at(0, 0, client_width, client_height);
    area.frame_extra_width = (outer.right - outer.left) - client_width;
    area.frame_extra_height = (outer.bottom - outer.top) - client_height;
    return true;
}

RECT Win32Backend::outer_rect_at(int left, int top, int client_width, int client_height) const {
    RECT rect{0, 0, client_width, client_height};
    adjust_window_rect_for_dpi(rect, kWindowStyle, kWindowExStyle, dpi_ > 0 ? dpi_ : 96);
    // Left and Top place the outer frame's corner, which is what a window's
    // position means on Windows (SetWindowPos, the window rectangle).
    OffsetRect(&rect, left - rect.left, top - rect.top);
    return rect;
}

bool Win32Backend::Decode_Embedded(const std::string& name, host::Picture& picture,
                                   std::string& error) {
    // Resources carry the catalog's names; FindResourceA ignores their case.
    HRSRC found = FindResourceA(instance_, name.c_str(), RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? LoadResource(instance_, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        error = "not among the program's resources";
        return false;
    }
    return codec_.decode_memory(bytes, SizeofResource(instance_, found), picture, error);
}

void Win32Backend::load_icons_and_cursors() {
    big_icon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDI_WINDOW), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0));
    small_icon_ = static_cast<HICON>(
        LoadImageA(instance_, MAKEINTRESOURCEA(IDI_WINDOW), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // The hand's hot spot (the fingertip) is in the file; the 2x pointer from
    // 150 % on, as for the rest of the art.
    const char* hand = dpi_ >= 144 ? "HAND_CURSOR_2X" : "HAND_CURSOR";
    // Size 0 and no LR_DEFAULTSIZE: the pointer keeps its own size.
    hand_ = static_cast<HCURSOR>(LoadImageA(instance_, hand, IMAGE_CURSOR, 0, 0, LR_SHARED));
    arrow_ = LoadCursorA(nullptr, IDC_ARROW);
    if (big_icon_ == nullptr || small_icon_ == nullptr) toolkit().Report_Failure("window icon missing");
    if (hand_ == nullptr) {
        toolkit().Report_Failure("hand pointer missing");
        hand_ = arrow_;
    }
}

bool Win32Backend::Open_Window(const host::WindowPlacement& placement) {
    if (window_ != nullptr) return true;
    load_icons_and_cursors();

    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    // No CS_DBLCLKS: the second press of a double click arrives as a press,
    // so every press is undone by exactly one release.
    window_class.style = 0;
    window_class.lpfnWndProc = &Win32Backend::window_procedure;
    window_class.hInstance = instance_;
    window_class.hIcon = big_icon_;
    window_class.hIconSm = small_icon_;
    window_class.hCursor = nullptr;  // chosen per pixel in WM_SETCURSOR
    window_class.hbrBackground = nullptr;  // the frame covers the client area
    const char* class_name = toolkit().form().description().window_class;
    window_class.lpszClassName = class_name;
    if (RegisterClassExA(&window_class) == 0) {
        toolkit().Report_Failure("cannot register the window class: " + error_text(GetLastError()));
        return false;
    }

    const RECT outer = outer_rect_at(placement.left, placement.top, placement.client_width,
                                     placement.client_height);
    // Created hidden: it appears with its first frame (Present).
    window_ = CreateWindowExA(kWindowExStyle, class_name, placement.caption, kWindowStyle,
                              outer.left, outer.top, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        toolkit().Report_Failure("cannot create the window: " + error_text(GetLastError()));
        return false;
    }
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
    return true;
}

void Win32Backend::Finish_Window(const host::FormDescription&) {
    // Icons and pointers are resources, loaded with the window.
}

bool Win32Backend::Present(host::FormState& form, std::string& error) {
    if (window_ == nullptr) {
        error = "no window";
        return false;
    }
    host::compose(form, frame_);
    if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNORMAL);
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
    return true;
}

bool Win32Backend::Wait_Events() {
    if (window_ == nullptr) return false;
    MSG message;
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) return false;
    DispatchMessageA(&message);
    // Drain what is queued before the engine draws once.
    while (window_ != nullptr && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return false;
        DispatchMessageA(&message);
    }
    return window_ != nullptr;
}

void Win32Backend::Set_Cursor(host::Cursor cursor) {
    cursor_ = cursor;
    SetCursor(cursor_ == host::Cursor::Hand ? hand_ : arrow_);
}

void Win32Backend::Destroy_Window() {
    if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK Win32Backend::window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    return self->handle(hwnd, message, wparam, lparam);
}

void Win32Backend::recompose(HWND hwnd) {
    // Inside a window message no exception may leave: a frame that does not
    // fit in memory keeps the last one on the screen, and the form stays to
    // be drawn, so the engine's next drawing reports the failure in its line.
    try {
        host::compose(toolkit().form(), frame_);
    } catch (const std::bad_alloc&) {
        return;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Win32Backend::paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Every pixel of the client area is painted: the frame, composed at the
    // client area's size, and the back colour wherever no frame of that size
    // has been composed yet (nothing erases the background first).
    RECT client{};
    GetClientRect(hwnd, &client);
    const std::uint32_t back = toolkit().form().description().back_colour;
    HBRUSH brush = CreateSolidBrush(RGB((back >> 16) & 0xFF, (back >> 8) & 0xFF, back & 0xFF));
    const int covered_w = std::min<int>(frame_.width, client.right);
    const int covered_h = std::min<int>(frame_.height, client.bottom);
    const RECT right{covered_w, 0, client.right, client.bottom};
    const RECT below{0, covered_h, covered_w, client.bottom};
    if (right.left < right.right) FillRect(dc, &right, brush);
    if (below.top < below.bottom) FillRect(dc, &below, brush);
    DeleteObject(brush);
    if (!frame_.argb.empty()) {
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
    }
    EndPaint(hwnd, &ps);
}

LRESULT Win32Backend::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (LRESULT answer = 0; msaa_.handle(engine(), hwnd, message, wparam, lparam, answer))
        return answer;
    host::Input& in = input();
    const int x = GET_X_LPARAM(lparam);
    const int y = GET_Y_LPARAM(lparam);
    switch (message) {
        case WM_MOUSEMOVE:
            in.pointer_moved(x, y, buttons_held(wparam), shift_state(wparam));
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
            in.button_pressed(button_of(message), x, y, shift_state(wparam));
            return 0;

        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            in.button_released(button_of(message), x, y, shift_state(wparam));
            // The capture ends with the last button held.
            if ((wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == hwnd)
                ReleaseCapture();
            return 0;

        case WM_KEYDOWN:
            in.key_pressed(key_of(wparam), keyboard_shift_state());
            return 0;

        case WM_KEYUP:
            in.key_released(key_of(wparam), keyboard_shift_state());
            return 0;

        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT) {
                SetCursor(cursor_ == host::Cursor::Hand ? hand_ : arrow_);
                return TRUE;
            }
            break;

        case WM_ERASEBKGND:
            return 1;  // paint covers every pixel: erasing first would only flicker

        case WM_SIZE:
            // A resize tool, a tiling window manager or the user gave the
            // client area another size: the frame is composed at it.
            if (wparam != SIZE_MINIMIZED) {
                in.client_resized(LOWORD(lparam), HIWORD(lparam));
                if (!frame_.argb.empty() && toolkit().form().needs_redraw()) recompose(hwnd);
            }
            return 0;

        case WM_PAINT:
            paint(hwnd);
            return 0;

        case kWmDpiChanged: {
            // Moved to a screen of another density: lay the form out again at
            // it and take the size it needs, where the system suggests. The
            // system always sends the rectangle; a message without one (posted
            // by another program) or without a density is no such move.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            if (suggested == nullptr || LOWORD(wparam) == 0) return 0;
            dpi_ = clamp_dpi(LOWORD(wparam));
            in.density_changed(1440.0f / static_cast<float>(dpi_));
            int width = 0, height = 0;
            host::client_size(toolkit().form(), width, height);
            const RECT outer = outer_rect_at(suggested->left, suggested->top, width, height);
            SetWindowPos(hwnd, nullptr, outer.left, outer.top, outer.right - outer.left,
                         outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
            if (toolkit().form().needs_redraw()) recompose(hwnd);
            return 0;
        }

        case WM_CLOSE:
            // The close box ends the program, like the exit button: the
            // engine sees the form closed and removes the window.
            in.close_requested();
            return 0;

        case WM_DESTROY:
            window_ = nullptr;
            PostQuitMessage(0);
            return 0;

        default: break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace win32_host
