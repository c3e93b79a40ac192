// An in-memory toolkit: the shared engine's form and router with chosen
// screen metrics, scripted picture files, and every command, file write and
// report recorded. Pointer and key input go through the real router.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/engine/compositor.h"
#include "host/engine/router.h"
#include "host/toolkit.h"

namespace fakes {

class FakeToolkit final : public host::Toolkit {
public:
    explicit FakeToolkit(const host::FormDescription& description, float twips_per_pixel = 15);

    host::FormState& form() override { return form_; }
    bool Previous_Instance() override { return another_copy; }
    void End_Program() override { ended = true; }
    void Close_Window() override { form_.close(); }
    host::ScreenMetrics Screen_Metrics() override { return metrics; }
    host::PictureRef Load_Picture(const std::string& path) override;
    bool Run_Command(const std::string& command_line, int window_style) override;
    bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) override;
    void Show_Window() override { shown = true; }
    void Report(const std::string& line) override { reports.push_back(line); }

    // The toolkit's start: load handler, then the window unless it ended.
    void Start(host::FormEvents& events);
    host::Router& router();

    // Pixels of the screen, at this toolkit's density.
    void Set_Screen(int width, int height);

    // Scripted state.
    bool another_copy = false;
    host::ScreenMetrics metrics;
    std::map<std::string, host::PictureRef> picture_files;  // a missing path fails to load
    bool command_result = true;
    std::function<void(const std::string&)> on_command;  // runs when a command is handed over
    bool write_result = true;

    // Recorded.
    bool ended = false;
    bool shown = false;
    std::vector<std::string> loaded_paths;
    std::vector<std::pair<std::string, int>> commands;
    std::map<std::string, std::vector<std::string>> written_files;
    std::vector<std::string> reports;

private:
    host::FormState form_;
    host::FormEvents* events_ = nullptr;
    std::unique_ptr<host::Router> router_;
};

// A picture of one colour, for tests that look at frames.
host::PictureRef Solid_Picture(int width, int height, std::uint32_t argb, std::string source = {});

}  // namespace fakes
