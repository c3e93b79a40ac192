// The engine's backend on Windows: one top-level window whose client area is
// the composed frame, window messages turned into engine input, and the
// toolkit's services on the real system.
//
// The engine (host/engine) owns every rule about controls: the start-up
// cycle, hit testing, capture, clicks, the check box and drawing. This file
// only turns window messages into Input calls and copies the composed Frame
// to the window, so the Windows program behaves exactly as the Linux one and
// the tests.
//
// Pixel density: the program is DPI aware (per monitor where the system can
// be): the form is laid out at 1440 / dpi twips a pixel and drawn with the
// art set nearest to it, and laid out again when the window moves to a
// screen of another density.
#pragma once

#include "host/win32/windows_api.h"

#include <string>
#include <vector>

#include "host/engine/backend.h"
#include "host/engine/compositor.h"
#include "host/win32/msaa_server.h"
#include "host/win32/picture_codec.h"

namespace win32_host {

class Win32Backend final : public host::Backend {
public:
    explicit Win32Backend(HINSTANCE instance);
    ~Win32Backend() override;

    bool Previous_Instance() override;
    void End_Program() override;
    host::ScreenMetrics Screen_Metrics() override;
    host::PictureRef Load_Picture(const std::string& path) override;
    std::string Picture_File_Identity(const std::string& path) override;
    bool Run_Command(const std::string& command_line, int window_style) override;
    bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) override;
    void Write_Report_Line(const std::string& line) override;

    bool Decode_Embedded(const std::string& name, host::Picture& picture, std::string& error) override;
    bool Work_Area(int client_width, int client_height, host::WorkArea& area) override;
    bool Open_Window(const host::WindowPlacement& placement) override;
    void Finish_Window(const host::FormDescription& description) override;
    bool Present(host::FormState& form, std::string& error) override;
    bool Wait_Events() override;
    void Set_Cursor(host::Cursor cursor) override;
    void Destroy_Window() override;
    void Accessibility_Event(AccessibleEvent event, std::size_t control) override {
        msaa_.announce(engine(), window_, event, control);
    }

    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void paint(HWND hwnd);
    void recompose(HWND hwnd);  // the frame again after a size or density change
    void load_icons_and_cursors();
    RECT outer_rect_at(int left, int top, int client_width, int client_height) const;

    HINSTANCE instance_;
    host::Frame frame_;
    PictureCodec codec_;
    HANDLE instance_mutex_ = nullptr;  // held for the process's life
    bool another_copy_ = false;
    HWND window_ = nullptr;
    bool window_gone_ = false;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;
    HCURSOR hand_ = nullptr;
    HCURSOR arrow_ = nullptr;
    host::Cursor cursor_ = host::Cursor::Arrow;
    int dpi_ = 0;  // the density the window is laid out at (0: not yet known)
    MsaaServer msaa_;  // screen readers' view of the client area
};

}  // namespace win32_host
