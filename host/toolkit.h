// The window toolkit a program's logic is written against: a form of
// windowless controls described as data, the handlers bound to them, and the
// operations the toolkit offers.
//
// Nothing here names a particular window. Controls are known by their index in
// the description and by their kind; a program binds its handlers to them by
// name (FormHandlers::on), so reordering the description cannot silently hand
// one control's events to another. One shared engine (host/engine) runs the
// start-up cycle, routes events to the handlers and composes the frame; a
// backend only opens a native window, translates native events, shows frames
// and sets the pointer, so every rule is written once for every platform and
// for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Twips per pixel at the 96 dots per inch the 1x art is drawn for.
inline constexpr float kTwipsPerPixelAt96Dpi = 15;

// True when every pixel of the picture has alpha 0xFF.
bool All_Opaque(const std::vector<std::uint32_t>& argb);

// A decoded picture. `argb` holds width * height pixels, row by row, as
// 0xAARRGGBB; alpha 0 is a transparent pixel. Embedded pictures are known by
// size before they are decoded (the engine decodes them when the window is
// first shown), so a silenced start never pays for decoding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    std::string source;  // embedded name or file path, for diagnostics
    // Pixels of this picture per pixel of the 96-dpi design: 1 for the 1x
    // art, 2 for the 2x art. A picture's size in twips is the same at both.
    int scale = 1;
    // Every pixel has alpha 0xFF (set where the pixels are made): drawn by
    // copying rows instead of blending each pixel.
    bool opaque = false;

    // The picture resampled to another size, kept for the next frame: a
    // window at 150 % draws the 2x art at three quarters on every frame.
    mutable std::shared_ptr<const Picture> resampled;
};
using PictureRef = std::shared_ptr<Picture>;

enum class ControlKind : std::uint8_t { PictureBox, CheckBox };
enum class Cursor : std::uint8_t { Arrow, Hand };
// What a control is to assistive technology (screen readers).
enum class AccessibleRole : std::uint8_t { None, PushButton, Link, CheckBox, Graphic };

// Keys the engine gives meaning to; every other key is Other.
enum class Key : std::uint8_t { Tab, Space, Enter, Escape, Other };

inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

inline constexpr int kWindowStyleNormalFocus = 1;

struct MouseArgs {
    std::int16_t Button = 0;  // the button that changed (press, release) or is held (move)
    std::int16_t Shift = 0;
    float X = 0;  // twips, relative to the control (or the form)
    float Y = 0;
};

struct ScreenMetrics {
    float width_twips = 0;
    float height_twips = 0;
    float twips_per_pixel_x = kTwipsPerPixelAt96Dpi;
    float twips_per_pixel_y = kTwipsPerPixelAt96Dpi;
};

// One control of a window description. Places and sizes are in twips.
struct ControlDescription {
    const char* name;
    ControlKind kind;
    float left, top, width, height;
    const char* picture;                // embedded picture name, or nullptr for none
    int picture_width, picture_height;  // the picture's pixels, known before decoding
    Cursor cursor;
    // Place in the keyboard's Tab order, lowest first; -1 takes no focus.
    int tab_order = -1;
    AccessibleRole role = AccessibleRole::None;  // None: not shown to assistive technology
    const char* accessible_name = nullptr;
};

// A whole window, as data. A program supplies one; the engine builds the form
// from it before the load handler runs.
struct FormDescription {
    const char* program;  // the program's name, which starts every report line
    const char* app_id;   // the window's class for the desktop (X11 WM_CLASS, Wayland app id)
    const char* caption;
    float client_width, client_height;         // twips
    std::uint32_t back_colour;                 // 0xRRGGBB
    const char* background_picture;            // embedded picture name
    int background_width, background_height;   // pixels, known before decoding
    const char* icon;                          // embedded icon name
    const char* hand_cursor;                   // embedded pointer shown over Cursor::Hand controls
    int hand_hot_x, hand_hot_y;                // its hot spot, in pixels
    std::uint32_t check_ground_colour;         // 0xRRGGBB
    std::vector<ControlDescription> controls;  // later controls lie above earlier ones
    // The background picture as assistive technology presents it: a graphic
    // whose description says what the window offers.
    const char* poster_name = nullptr;
    const char* poster_description = nullptr;
    // The names by which running copies of the program find each other,
    // older versions among them, so they never change: the lock file
    // `instance_name`.lock on Linux (in a folder `instance_name` where one of
    // the program's own is needed), the session's mutex `instance_mutex` and
    // the window class `window_class` on Windows.
    const char* instance_name = nullptr;
    const char* instance_mutex = nullptr;
    const char* window_class = nullptr;

    // The index of the control of that name; throws std::logic_error when
    // there is none, so a misspelt binding fails at once.
    std::size_t index_of(std::string_view name) const;
};

class FormState;

// A control's properties. Setting a property that changes what is drawn marks
// the form for redrawing; setting it to the value it already holds does not.
class Control {
public:
    Control(FormState& form, std::size_t index, const ControlDescription& description, PictureRef picture);

    std::size_t index() const { return index_; }
    const char* name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Cursor cursor() const { return cursor_; }

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    bool Visible() const { return visible_; }
    const PictureRef& Picture() const { return picture_; }
    std::int16_t Value() const { return value_; }

    void set_Left(float twips);
    void set_Top(float twips);
    void set_Visible(bool visible);
    // Shares the object: nothing is copied. A picture resizes the control to
    // its own size; a null picture leaves the size as it was.
    void set_Picture(PictureRef picture);
    // The user's change of a check box (the program itself never sets it).
    void set_Value(std::int16_t value);

    // Sizes the control to its picture at the form's density.
    void fit_picture();

private:
    void changed();

    FormState* form_;
    std::size_t index_;
    const char* name_;
    ControlKind kind_;
    Cursor cursor_;
    float left_, top_, width_, height_;
    bool visible_ = true;
    PictureRef picture_;
    std::int16_t value_ = 0;
};

// The window and its controls: what the engine routes through and draws.
class FormState {
public:
    FormState(const FormDescription& description, float twips_per_pixel_x, float twips_per_pixel_y);
    FormState(const FormState&) = delete;
    FormState& operator=(const FormState&) = delete;

    const FormDescription& description() const { return description_; }
    Control& control(std::size_t index) { return controls_.at(index); }
    const Control& control(std::size_t index) const { return controls_.at(index); }
    Control& control(std::string_view name) { return controls_[description_.index_of(name)]; }
    std::vector<Control>& controls() { return controls_; }
    const std::vector<Control>& controls() const { return controls_; }
    const PictureRef& background() const { return background_; }

    // Every embedded picture the description names, each once.
    std::vector<PictureRef> embedded_pictures() const;

    float twips_per_pixel_x() const { return tpp_x_; }
    float twips_per_pixel_y() const { return tpp_y_; }
    // The window's density: picture controls keep their pictures' pixels.
    void set_twips_per_pixel(float x, float y);

    float Left() const { return left_; }
    float Top() const { return top_; }
    void set_Left(float twips) { left_ = twips; }
    void set_Top(float twips) { top_ = twips; }

    // The client area as the window really has it, in pixels: a window
    // manager, a resize tool or the user may make it larger or smaller than
    // described. 0 by 0 until the backend reports it, and again after a
    // change of density, when the window takes the described size anew
    // (host::shown_client_size then gives the described size).
    int shown_width() const { return shown_width_; }
    int shown_height() const { return shown_height_; }
    void set_shown_size(int width, int height);

    // Keyboard focus: the control that takes keys, and whether its focus
    // rectangle shows (only once the keyboard has been used).
    std::optional<std::size_t> focus() const { return focus_; }
    bool focus_cues() const { return focus_cues_; }
    void set_focus(std::optional<std::size_t> control);
    void show_focus_cues();

    // Close_Window: no event reaches a handler after it.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

    bool needs_redraw() const { return dirty_; }
    void mark_dirty() { dirty_ = true; }
    void mark_drawn() { dirty_ = false; }

private:
    const FormDescription& description_;
    float tpp_x_, tpp_y_;
    PictureRef background_;
    std::vector<Control> controls_;
    float left_ = 0, top_ = 0;
    int shown_width_ = 0, shown_height_ = 0;
    std::optional<std::size_t> focus_;
    bool focus_cues_ = false;
    bool dirty_ = true;
    bool closed_ = false;
};

using MouseHandler = std::function<void(const MouseArgs&)>;
using PlainHandler = std::function<void()>;

// The handlers of one control. An empty handler means the control has none.
struct ControlHandlers {
    MouseHandler MouseDown;
    MouseHandler MouseUp;
    MouseHandler MouseMove;
    // A left press and release on the control; for a check box, after its
    // Value has changed.
    PlainHandler Click;
};

// A program's handlers, bound to the description's controls by name.
class FormHandlers {
public:
    explicit FormHandlers(const FormDescription& description)
        : controls(description.controls.size()), description_(&description) {}

    // The handlers of the named control (std::logic_error for an unknown name).
    ControlHandlers& on(std::string_view control_name) {
        return controls[description_->index_of(control_name)];
    }

    PlainHandler Load;
    MouseHandler MouseMove;                 // moves over the form's own surface
    std::vector<ControlHandlers> controls;  // by control index

private:
    const FormDescription* description_;
};

// The toolkit's operations, as a program's handlers call them.
class Toolkit {
public:
    Toolkit() = default;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
    virtual ~Toolkit() = default;

    virtual FormState& form() = 0;
    Control& control(std::size_t index) { return form().control(index); }
    Control& control(std::string_view name) { return form().control(name); }

    // True when another copy of the program is running.
    virtual bool Previous_Instance() = 0;
    // Ends the process at once. (A fake records it and returns; callers return
    // straight after.)
    virtual void End_Program() = 0;
    // The only window goes with no more events; the program ends when the
    // running handler returns. During loading the window is never shown.
    virtual void Close_Window() = 0;
    virtual ScreenMetrics Screen_Metrics() = 0;
    // A picture from a file; a path beginning with "\" counts from the root of
    // the current drive. Null when the file is missing or not a picture.
    virtual PictureRef Load_Picture(const std::string& path) = 0;
    // Starts the program named first with the rest as its arguments and does
    // not wait. False when it could not be started.
    virtual bool Run_Command(const std::string& command_line, int window_style) = 0;
    // Creates or empties the file and writes each line plus CR LF. False when
    // the file could not be written.
    virtual bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) = 0;
    // Shows the window at the form's last Left and Top (called by the engine
    // after the load handler when the window is still loaded).
    virtual void Show_Window() = 0;
    // One line for whoever prepares a medium, written as given: standard
    // error on Linux, the debugger output on Windows. Never shown to the user.
    virtual void Report(const std::string& line) = 0;

    // Why the window was not shown, or what failed, in the one form every
    // such line has: "PROGRAM: not shown: WHY", "PROGRAM: failed: WHAT".
    void Report_Not_Shown(const std::string& why);
    void Report_Failure(const std::string& what);
};

// The one place a report line is formed.
std::string Report_Line(const char* program, const char* outcome, const std::string& text);

}  // namespace host
