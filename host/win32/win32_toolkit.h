// The window toolkit on Windows: one top-level window whose client area is
// the composed frame of the shared engine, with the toolkit's operations on
// the real system.
//
// The engine (host/engine) owns every rule about controls: hit testing,
// capture, clicks, the check box and drawing. This file only turns window
// messages into Router calls and copies the composed Frame to the window, so
// the Windows program behaves exactly as the Linux one and the tests.
//
// Pixel density: the form always works at 15 twips a pixel, the 96 DPI grid
// its pixel art was made for, and the manifest declares the program DPI
// unaware, so on a denser display the system scales the whole window and the
// poster still fills the client area exactly.
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/engine/compositor.h"
#include "host/engine/router.h"
#include "host/toolkit.h"
#include "host/win32/picture_codec.h"

namespace win32_host {

class Win32Toolkit final : public host::Toolkit {
public:
    explicit Win32Toolkit(HINSTANCE instance);
    ~Win32Toolkit() override;

    host::FormState& form() override { return form_; }

    bool Previous_Instance() override;
    void End_Program() override;
    void Close_Window() override;
    host::ScreenMetrics Screen_Metrics() override;
    host::PictureRef Load_Picture(const std::string& path) override;
    bool Run_Command(const std::string& command_line, int window_style) override;
    bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) override;
    void Show_Window() override;
    void Report(const std::string& line) override;

    // Loads the form (its load handler runs), shows the window unless the
    // handler ended or closed it, and handles messages until the window is
    // gone. Returns the process's exit code.
    int run(host::FormEvents& events);

    HWND window() const { return window_; }

    // The form's fixed density (see the file comment).
    static constexpr float kTwipsPerPixel = 15.0f;
    static constexpr const char* kInstanceMutexName = "Local\\HalvexWebGuard2009Launcher";

private:
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void after_input();
    void paint(HWND hwnd);
    void decode_embedded_pictures();
    void load_icons_and_cursors();
    RECT outer_rect_at(int left, int top) const;

    HINSTANCE instance_;
    host::FormState form_;
    std::optional<host::Router> router_;
    host::Frame frame_;
    PictureCodec codec_;
    HANDLE instance_mutex_ = nullptr;  // held for the process's life
    bool another_copy_ = false;
    HWND window_ = nullptr;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;
    HCURSOR hand_ = nullptr;
    HCURSOR arrow_ = nullptr;
};

}  // namespace win32_host
