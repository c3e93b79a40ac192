// The real engine over an in-memory backend: chosen screen metrics, scripted
// picture files, and every command, file write, report and window operation
// recorded. Input goes through the engine's real router.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/engine/backend.h"
#include "host/engine/compositor.h"
#include "host/engine/engine.h"
#include "host/toolkit.h"

namespace fakes {

class FakeBackend : public host::Backend {
public:
    bool Previous_Instance() override { return another_copy; }
    void End_Program() override { ended = true; }
    host::ScreenMetrics Screen_Metrics() override {
        ++screen_metrics_calls;
        return metrics;
    }
    host::PictureRef Load_Picture(const std::string& path) override;
    std::string Picture_File_Identity(const std::string& path) override {
        const auto it = file_identities.find(path);
        return it == file_identities.end() ? std::string() : it->second;
    }
    bool Run_Command(const std::string& command_line, int window_style) override;
    bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) override;
    void Write_Report_Line(const std::string& line) override { reports.push_back(line); }

    // Embedded pictures decode to a grey of their described size, or of the
    // size given here.
    std::map<std::string, std::pair<int, int>> decoded_sizes;
    bool Decode_Embedded(const std::string& name, host::Picture& picture, std::string& error) override;
    bool Work_Area(int, int, host::WorkArea& area) override {
        if (!work_area) return false;
        area = *work_area;
        return true;
    }
    bool Open_Window(const host::WindowPlacement& placement) override;
    void Finish_Window(const host::FormDescription&) override {}
    bool Present(host::FormState& form, std::string& error) override;
    // Native events are what the test queued, each run by one wait; with
    // none left the pump ends (tests send other input themselves).
    bool Wait_Events() override {
        if (queued_events.empty()) return false;
        const std::function<void()> next = queued_events.front();
        queued_events.erase(queued_events.begin());
        next();
        return true;
    }
    void density_changed_for_test(float twips_per_pixel) { input().density_changed(twips_per_pixel); }
    // The window manager gave the client area another size, in pixels.
    void resize_for_test(int width, int height) { input().client_resized(width, height); }
    void Set_Cursor(host::Cursor cursor) override {
        cursor_shown = cursor;
        ++cursor_changes;
    }
    void Destroy_Window() override { destroyed = true; }

    // Scripted state.
    bool another_copy = false;
    host::ScreenMetrics metrics;
    std::map<std::string, host::PictureRef> picture_files;  // a missing path fails to load
    std::map<std::string, std::string> file_identities;     // none: the file is read every time
    bool command_result = true;
    std::function<void(const std::string&)> on_command;  // runs when a command is handed over
    bool write_result = true;
    bool open_result = true;
    bool present_result = true;
    bool present_throws = false;              // composing the frame runs out of memory
    std::optional<host::WorkArea> work_area;  // none: the backend does not know it
    // The client area the window really gets when it opens, reported from
    // Open_Window as a system's frame or a window manager does (none: the
    // size asked for).
    std::optional<std::pair<int, int>> opened_client_size;
    std::vector<std::function<void()>> queued_events;  // see Wait_Events

    // Recorded.
    bool ended = false;
    bool shown = false;
    bool destroyed = false;
    int screen_metrics_calls = 0;  // the display is touched only through this and the window
    std::size_t cursor_changes = 0;
    std::optional<host::WindowPlacement> placement;
    std::size_t presents = 0;
    host::Frame frame;  // the last frame presented
    host::Cursor cursor_shown = host::Cursor::Arrow;
    std::vector<std::string> loaded_paths;
    // Each embedded picture asked for, with the number of frames presented
    // before it.
    std::vector<std::pair<std::string, std::size_t>> decoded;
    std::vector<std::pair<std::string, int>> commands;
    std::map<std::string, std::vector<std::string>> written_files;
    std::vector<std::string> reports;
};

class FakeToolkit : public FakeBackend {
public:
    explicit FakeToolkit(const host::FormDescription& description, float twips_per_pixel = 15);

    host::Engine& engine() { return engine_; }
    host::FormState& form() { return engine_.form(); }
    host::Control& control(std::string_view name) { return engine_.control(name); }

    // The engine's start: load handler, then the window unless it ended.
    void Start(host::FormHandlers handlers);
    host::Router& router() { return engine_.router(); }

    // Pixels of the screen, at this toolkit's density.
    void Set_Screen(int width, int height);

private:
    host::Engine engine_;
    std::optional<host::FormHandlers> handlers_;
};

// A key pressed and released, as a keyboard delivers it.
inline void Tap_Key(host::Router& router, host::Key key, std::int16_t shift = 0) {
    router.key_pressed(key, shift);
    router.key_released(key, shift);
}

// A picture of one colour, for tests that look at frames.
host::PictureRef Solid_Picture(int width, int height, std::uint32_t argb, std::string source = {});

}  // namespace fakes
