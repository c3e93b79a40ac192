// The window toolkit on Linux: the shared engine's form, routed and drawn in
// an SDL2 window, plus the toolkit's operations over POSIX.
//
// Nothing of SDL is loaded until the form needs the display (the screen's
// size or the window itself), so a launcher that decides to stay hidden
// starts and ends like a plain process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "art/embedded_art.h"
#include "host/engine/compositor.h"
#include "host/engine/router.h"
#include "host/linux/sdl_library.h"
#include "host/linux/single_instance.h"
#include "host/toolkit.h"

namespace linux_host {

class LinuxToolkit final : public host::Toolkit {
public:
    explicit LinuxToolkit(const host::FormDescription& description);
    ~LinuxToolkit() override;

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

    // Load handler, then the window and its events until it closes. Returns
    // the process's exit code.
    int Run(host::FormEvents& events);

private:
    bool Open_Display();
    // Fills `picture` from a decoded surface, which it frees.
    bool To_Picture(SDL_Surface* decoded, host::Picture& picture);
    bool Decode(const art::Bytes& bytes, host::Picture& picture);
    SDL_Surface* Surface_Of(host::Picture& picture);
    // Decodes an embedded picture in place, once.
    void Decode_Embedded(const host::PictureRef& picture);
    // What the first frame does not need: the icon, the other art and the hand pointer.
    void Finish_Window();
    void Present();
    void Handle(const SDL_Event& event, host::Router& router);
    void Update_Cursor(host::Router& router, int x, int y);

    host::FormState form_;
    Single_Instance_Lock instance_lock_;
    Sdl_Library sdl_;
    bool display_open_ = false;
    bool display_failed_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
    host::Cursor shown_cursor_ = host::Cursor::Arrow;
    host::Frame frame_;
    bool quit_ = false;
};

}  // namespace linux_host
