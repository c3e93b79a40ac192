// The windowless-control toolkit: the form, the start-up cycle and the event
// rules, over any Backend.
//
// The cycle, written once for every platform and for the tests:
//   load handler -> closed or ended? stop : show (decode what the first frame
//   needs, open the window, present) -> finish the window -> pump: wait for
//   native events, route each, present once when something changed -> the
//   form closes -> the window goes.
// Nothing touches the display before the load handler has decided that the
// window is wanted.
#pragma once

#include <map>
#include <optional>

#include "host/engine/accessibility.h"
#include "host/engine/backend.h"
#include "host/engine/router.h"

namespace host {

class Engine final : public Toolkit, public Input {
public:
    Engine(const FormDescription& description, Backend& backend);

    // Load handler, then the window and its events until it closes. Returns
    // the process's exit code: 0, or 1 when the window was wanted but could
    // not be shown.
    int Run(FormHandlers& handlers);
    // The first half of Run: load, decide, show. True when the window is up.
    bool Start(FormHandlers& handlers);
    // The second half: events until the form closes or the window is gone.
    int Pump();

    // Routing of the started form (Start first).
    Router& router();

    // --- Toolkit
    FormState& form() override { return form_; }
    bool Previous_Instance() override { return backend_.Previous_Instance(); }
    void End_Program() override;
    void Close_Window() override { form_.close(); }
    // The screen's size, and its density, which the window then follows.
    ScreenMetrics Screen_Metrics() override;
    // At 2x and above, NAME_2x.EXT beside the file is taken when it exists.
    PictureRef Load_Picture(const std::string& path) override;
    bool Run_Command(const std::string& command_line, int window_style) override {
        return backend_.Run_Command(command_line, window_style);
    }
    bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) override {
        return backend_.Write_Text_File(path, lines);
    }
    void Show_Window() override;
    void Report(const std::string& line) override { backend_.Write_Report_Line(line); }

    bool window_shown() const { return window_open_; }

    // --- Assistive technology (for backends that export the tree)
    std::vector<AccessibleNode> accessible_children() const;
    // Runs the child's default action as a left click does; false when it
    // has none. The backend presents the frame afterwards as after input.
    bool do_default_action(std::size_t child);
    // Moves the keyboard focus to the child, when it can take it.
    bool focus_child(std::size_t child);
    bool ended() const { return ended_; }

    // --- Input (from the backend)
    void pointer_moved(int x, int y, std::int16_t buttons_held, std::int16_t shift) override;
    void button_pressed(std::int16_t button, int x, int y, std::int16_t shift) override;
    void button_released(std::int16_t button, int x, int y, std::int16_t shift) override;
    void key_pressed(Key key, std::int16_t shift) override;
    void key_released(Key key, std::int16_t shift) override;
    void close_requested() override { form_.close(); }
    void density_changed(float twips_per_pixel) override;
    void exposed() override { form_.mark_dirty(); }
    void client_resized(int width, int height) override;

    // The art set the window's density calls for: 2 from 150 % on, else 1.
    int art_scale() const;

    // Moves a window placed at (left, top) left and up only as far as it
    // takes to bring its whole frame into the work area, never past the
    // area's left or top edge; a window that fits keeps its place.
    static void Keep_On_Screen(const WorkArea& area, WindowPlacement& placement);

private:
    PictureRef Load_Medium_Picture(const std::string& path);
    bool Present(std::string& error);
    void Decode_Embedded(const PictureRef& picture);
    bool Decode_Embedded_At(const PictureRef& picture, int scale, bool report);
    // The art of the visible controls that meet a client area of width x
    // height pixels and did not meet one of done_width x done_height.
    void Decode_In_View(int width, int height, int done_width, int done_height);
    void Update_Cursor(int x, int y);

    Backend& backend_;
    FormState form_;
    std::optional<Router> router_;
    bool window_open_ = false;
    bool density_known_ = false;
    bool ended_ = false;
    Cursor shown_cursor_ = Cursor::Arrow;
    // Pictures read from files, by path: the file's identity when read, and
    // the picture (none when it failed).
    std::map<std::string, std::pair<std::string, PictureRef>> medium_pictures_;
};

}  // namespace host
