// The window toolkit the launcher's logic is written against: the form and
// its controls with their properties, the handlers the toolkit calls, and the
// operations it offers.
//
// Controls are windowless: their state (place, visibility, picture, value)
// lives here in plain data, and one shared engine (host/engine) routes events
// to the handlers and composes the frame from it. A backend only turns native
// messages into engine input and puts the composed frame on the screen, so
// hover, capture and click rules are written once for every platform and for
// the tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A decoded picture. `argb` holds width * height pixels, row by row, as
// 0xAARRGGBB; alpha 0 is a transparent pixel. Embedded pictures are known by
// size before they are decoded (the backend decodes them when the window is
// first shown), so a silenced start never pays for decoding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    std::string source;  // embedded name or file path, for diagnostics
};
using PictureRef = std::shared_ptr<Picture>;

enum class ControlKind : std::uint8_t { PictureBox, CheckBox };
enum class Cursor : std::uint8_t { Arrow, Hand };

// The controls of the launcher window, in the order the window lists them.
enum class ControlId : std::uint8_t { Check1, Image2, Image4, Image3, Image1, Image11 };
inline constexpr std::size_t kControlCount = 6;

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
    float twips_per_pixel_x = 15;
    float twips_per_pixel_y = 15;
};

// One control of the window description. Places and sizes are in twips.
struct ControlDescription {
    ControlId id;
    const char* name;
    ControlKind kind;
    float left, top, width, height;
    const char* picture;  // embedded picture name, or nullptr for none
    int picture_width, picture_height;  // the picture's pixels, known before decoding
    Cursor cursor;
};

// The whole window, as data. The launcher supplies one; the toolkit builds
// the form from it before the load handler runs.
struct FormDescription {
    const char* caption;
    float client_width, client_height;  // twips
    std::uint32_t back_colour;          // 0xRRGGBB
    const char* background_picture;     // embedded picture name
    int background_width, background_height;  // pixels, known before decoding
    const char* icon;                   // embedded icon name
    const char* hand_cursor;            // embedded pointer shown over Cursor::Hand controls
    int hand_hot_x, hand_hot_y;         // its hot spot, in pixels
    std::uint32_t check_ground_colour;  // 0xRRGGBB
    std::array<ControlDescription, kControlCount> controls;
};

class FormState;

// A control's properties. Setting a property that changes what is drawn marks
// the form for redrawing; setting it to the value it already holds does not.
class Control {
public:
    Control(FormState& form, const ControlDescription& description, PictureRef picture);

    ControlId id() const { return id_; }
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

private:
    void changed();

    FormState& form_;
    ControlId id_;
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
    FormState(const FormDescription& description, float twips_per_pixel_x,
              float twips_per_pixel_y);
    FormState(const FormState&) = delete;
    FormState& operator=(const FormState&) = delete;

    const FormDescription& description() const { return description_; }
    Control& control(ControlId id) { return controls_[static_cast<std::size_t>(id)]; }
    const Control& control(ControlId id) const { return controls_[static_cast<std::size_t>(id)]; }
    std::vector<Control>& controls() { return controls_; }
    const std::vector<Control>& controls() const { return controls_; }
    const PictureRef& background() const { return background_; }

    // Every embedded picture the description names, each once.
    std::vector<PictureRef> embedded_pictures() const;

    float twips_per_pixel_x() const { return tpp_x_; }
    float twips_per_pixel_y() const { return tpp_y_; }

    float Left() const { return left_; }
    float Top() const { return top_; }
    void set_Left(float twips) { left_ = twips; }
    void set_Top(float twips) { top_ = twips; }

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
    bool dirty_ = true;
    bool closed_ = false;
};

// The handlers of the launcher window, called by the toolkit one at a time.
class FormEvents {
public:
    virtual ~FormEvents() = default;
    virtual void Form_Load() = 0;
    virtual void Form_MouseMove(const MouseArgs& args) = 0;
    virtual void Image1_MouseDown(const MouseArgs& args) = 0;
    virtual void Image1_MouseUp(const MouseArgs& args) = 0;
    virtual void Image1_MouseMove(const MouseArgs& args) = 0;
    virtual void Image2_MouseDown(const MouseArgs& args) = 0;
    virtual void Image2_MouseUp(const MouseArgs& args) = 0;
    virtual void Image2_MouseMove(const MouseArgs& args) = 0;
    virtual void Image11_MouseDown(const MouseArgs& args) = 0;
    virtual void Image11_MouseUp(const MouseArgs& args) = 0;
    virtual void Image11_MouseMove(const MouseArgs& args) = 0;
    virtual void Image11_Click() = 0;
    virtual void Check1_Click() = 0;
};

// The toolkit's operations. A backend owns the FormState.
class Toolkit {
public:
    Toolkit() = default;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
    virtual ~Toolkit() = default;

    virtual FormState& form() = 0;
    Control& control(ControlId id) { return form().control(id); }

    // True when another copy of the launcher is running.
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
    // Shows the window at the form's last Left and Top (called by the toolkit
    // after Form_Load when the window is still loaded).
    virtual void Show_Window() = 0;
    // One line for whoever prepares a medium: standard error on Linux, the
    // debugger output on Windows. Never shown to the user.
    virtual void Report(const std::string& line) = 0;
};

}  // namespace host
