// The engine's backend on Linux: an SDL2 window that shows the composed
// frame and turns SDL's events into engine input, plus the toolkit's
// services over POSIX.
//
// Nothing of SDL is loaded until the display is needed (the screen's size or
// the window itself), so a launcher that decides to stay hidden starts and
// ends like a plain process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/engine/backend.h"
#include "host/engine/compositor.h"
#include "host/linux/atk_bridge.h"
#include "host/linux/display_deadline.h"
#include <SDL2/SDL.h>
#include "host/linux/single_instance.h"
#include "host/linux/x11_button_event.h"

namespace linux_host {

class LinuxBackend final : public host::Backend {
public:
    LinuxBackend();
    ~LinuxBackend() override;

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
    void Accessibility_Event(AccessibleEvent event, std::size_t control) override;

private:
    bool Open_Display();
    // Decodes a picture's bytes with the linked-in decoders (picture_decoder.h).
    bool Decode(const void* bytes, std::size_t size, host::Picture& picture);
    SDL_Surface* Surface_Of(host::Picture& picture);
    void Handle(const SDL_Event& event);
    // The next queued event is the pointer leaving the window.
    bool Leave_Follows();
    void Follow_Output_Scale();
    // Tells the engine the client area's size in real pixels after a change.
    void Follow_Client_Size();
    bool Present_Frame(host::FormState& form, std::string& error);
    bool Present_Through_Texture(host::FormState& form, std::string& error);
    // SDL's pointer positions (logical pixels on Wayland) in window pixels.
    int Pixels(int logical) const { return static_cast<int>(static_cast<float>(logical) * pointer_scale_); }

    // Made at the first check, under the name the form's description gives.
    std::optional<Single_Instance_Lock> instance_lock_;
    bool display_open_ = false;
    bool display_failed_ = false;
    bool wayland_ = false;
    float scale_ = 0;  // the desktop's scale, once asked (0: not yet)
    float pointer_scale_ = 1;  // window pixels per SDL pointer unit
    // Frames of a Wayland window on a scaled output (see Follow_Output_Scale).
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
    host::Frame frame_;
    std::unique_ptr<Atk_Bridge> accessibility_;  // only while assistive technology listens
    bool bridge_pending_ = false;  // the bridge starts once the accessibility bus answered
    // The X button event SDL passed on last, for the button event it makes of it.
    std::optional<X11_Button_Event> x11_button_;
    Display_Deadline display_deadline_;  // from SDL_Init to the first frame
};

}  // namespace linux_host
