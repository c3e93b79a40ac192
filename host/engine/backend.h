// What a platform supplies to the engine, and how it calls back in.
//
// The engine (engine.h) owns the start-up cycle, the routing rules, the
// pointer shape per control and the composition of frames. A backend is the
// thin part that differs per platform: the system's services behind the
// toolkit's operations, a native window of a size at a place, native events
// translated into Input calls, a composed frame put on the screen, and the
// pointer. Each operation is one line of contract below; a backend that
// honours them behaves exactly like every other, and like the tests' fake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/toolkit.h"

namespace host {

class Engine;

// Native input, translated: positions are client-area pixels.
class Input {
public:
    virtual ~Input() = default;
    virtual void pointer_moved(int x, int y, std::int16_t buttons_held, std::int16_t shift) = 0;
    // A double click's second press arrives as a press like any other.
    virtual void button_pressed(std::int16_t button, int x, int y, std::int16_t shift) = 0;
    virtual void button_released(std::int16_t button, int x, int y, std::int16_t shift) = 0;
    // A key went down (repeats while held are ignored) or up. Shift is the
    // modifier mask (kShiftMask, ...).
    virtual void key_pressed(Key key, std::int16_t shift) = 0;
    virtual void key_released(Key key, std::int16_t shift) = 0;
    // The close box, or the window manager's close (Alt+F4 and the like).
    virtual void close_requested() = 0;
    // The window's pixels were lost (uncovered, resized): draw again.
    virtual void exposed() = 0;
    // The client area now has this many pixels (a window manager, a resize
    // tool or the user changed the window's size): frames are composed at
    // it, and controls are hit only where they show in it.
    virtual void client_resized(int width, int height) = 0;
    // The window moved to a screen of another density (1440 / dpi twips per
    // pixel): the form is laid out and drawn again at it. The backend then
    // resizes the native window to the form's new client size.
    virtual void density_changed(float twips_per_pixel) = 0;
};

// The native window's place and size, in pixels.
struct WindowPlacement {
    const char* caption;
    int left, top;  // where the backend puts the window: see WorkArea
    int client_width, client_height;
};

// The part of the primary screen windows may use (without task bars and
// panels), and how the window's frame lies around the point it is placed at,
// in pixels: the frame reaches `frame_left` left of the placed point and
// `frame_top` above it, and is `frame_extra_width` wider and
// `frame_extra_height` taller than the client area. (Windows places the
// frame's corner: 0, 0 and the borders' sum; a backend that places the client
// area and cannot know the frame gives zeros.)
struct WorkArea {
    int left = 0, top = 0, width = 0, height = 0;
    int frame_left = 0, frame_top = 0;
    int frame_extra_width = 0, frame_extra_height = 0;
};

class Backend {
public:
    Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    virtual ~Backend() = default;

    // The engine, for the backend's own reports and its native events, and
    // for the accessible tree when the toolkit is the engine itself.
    void attach(Toolkit& toolkit, Input& input, Engine* engine = nullptr) {
        toolkit_ = &toolkit;
        input_ = &input;
        engine_ = engine;
    }

    // --- Services behind the toolkit's operations (see host::Toolkit).
    virtual bool Previous_Instance() = 0;
    virtual void End_Program() = 0;
    virtual ScreenMetrics Screen_Metrics() = 0;
    virtual PictureRef Load_Picture(const std::string& path) = 0;
    // What tells one version of the picture file at `path` from another (its
    // size, times and identity on disk), so that the engine decodes a file
    // once and again only when it was replaced or changed; empty when the
    // backend cannot say, and the file is then read every time.
    virtual std::string Picture_File_Identity(const std::string& /*path*/) { return {}; }
    virtual bool Run_Command(const std::string& command_line, int window_style) = 0;
    virtual bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) = 0;
    virtual void Write_Report_Line(const std::string& line) = 0;

    // --- The window.
    // Decodes the embedded picture of that name into `picture` (size and
    // pixels); false, with `error` set, when it is missing or undecodable
    // (left empty when the backend has reported the cause itself).
    virtual bool Decode_Embedded(const std::string& name, Picture& picture, std::string& error) = 0;
    // The work area, when the backend knows it (for a window of this client
    // size: the frame can depend on it).
    virtual bool Work_Area(int client_width, int client_height, WorkArea& area) = 0;
    // Creates the native window (it appears with its first frame); false
    // (after reporting why) when it cannot be created.
    virtual bool Open_Window(const WindowPlacement& placement) = 0;
    // What the first frame does not need (icons, the hand pointer); runs
    // once, right after the first frame is on the screen.
    virtual void Finish_Window(const FormDescription& description) = 0;
    // Composes the form (host::compose) into the window's pixels, the whole
    // client area at its real size, and shows it. False, with `error` set,
    // when no frame could reach the screen.
    virtual bool Present(FormState& form, std::string& error) = 0;
    // Blocks until native events arrive, then hands every queued one to the
    // Input. False when no more events can come (the window is gone).
    virtual bool Wait_Events() = 0;
    virtual void Set_Cursor(Cursor cursor) = 0;
    // Removes the native window (the form closed); no events follow.
    virtual void Destroy_Window() = 0;

    // Assistive technology: the keyboard focus moved to a control, or a
    // control's state (a check box's Value) changed. Backends that export an
    // accessible tree announce it; the others ignore it.
    enum class AccessibleEvent { Focus, State };
    virtual void Accessibility_Event(AccessibleEvent, std::size_t /*control*/) {}

protected:
    Toolkit& toolkit() { return *toolkit_; }
    Input& input() { return *input_; }
    // Its accessibility calls (accessible_children, do_default_action,
    // focus_child); nullptr when attached to something else.
    Engine* engine() { return engine_; }

private:
    Toolkit* toolkit_ = nullptr;
    Input* input_ = nullptr;
    Engine* engine_ = nullptr;
};

}  // namespace host
