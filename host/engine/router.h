// Routes plain pointer and key input to the handlers bound to the form.
//
// Backends call inward with positions in client-area pixels; the rules live
// here once for every backend and for the tests:
// - a move goes to the visible control under the pointer, else to the form;
//   only what shows in the client area is hit, and a move outside it while
//   nothing holds the pointer reaches nobody: it only says that the pointer
//   left the window;
// - the control that took a press keeps every pointer event, wherever the
//   pointer is, until no button is held any more: every release reaches the
//   control whose press it ends, and a release whose press the window never
//   saw reaches nobody;
// - a control takes exactly the pixels it is drawn on (compositor.h's
//   pixel_rect);
// - a left press and release on the same control give MouseDown, MouseUp,
//   then Click. The release counts on any pixel the pressed control covered
//   when pressed or covers now, so that its MouseDown moving it (the press
//   offset) can neither take the pointer off it nor leave a pixel it is
//   drawn on that does not click;
// - a click on a check box changes its Value first, then calls its Click;
// - the keyboard: focus starts on the first control in Tab order; Tab and
//   Shift+Tab cycle through the controls in Tab order that are visible and
//   in view in the client area. A focused control that leaves the client
//   area keeps the focus; Space and Enter act on nothing while it is out of
//   view (Escape, the form's key, still closes it), and Tab moves on to the
//   next control in view. Space on a focused check box
//   toggles it as a click does (on the key's release, as Windows does).
//   Space or Enter on a focused picture button presses it: MouseDown with
//   the left button while the key is down, then MouseUp and Click on its
//   release, so a key runs the same handlers as a left click. Escape closes
//   the form as its close box does. The focus rectangle shows from the first
//   key press on;
// - hidden controls take nothing, and nothing reaches a closed window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/toolkit.h"

namespace host {

class Router {
public:
    Router(FormState& form, const FormHandlers& handlers);

    void pointer_moved(int x, int y, std::int16_t buttons_held, std::int16_t shift);
    // A double click's second press arrives here as a press like any other,
    // so every press is undone by exactly one release.
    void button_pressed(std::int16_t button, int x, int y, std::int16_t shift);
    void button_released(std::int16_t button, int x, int y, std::int16_t shift);
    // A key went down (again, when held: repeats are ignored) or up.
    void key_pressed(Key key, std::int16_t shift);
    void key_released(Key key, std::int16_t shift);

    // Puts the focus on the first control in view in Tab order when none
    // that can hold it has it (at start, and after the focused control was
    // hidden). A control that only left the client area keeps the focus.
    void settle_focus();
    // Gives the focus to a reachable control (assistive technology asked).
    void focus(std::size_t control);
    // What a left click on the control does: press, release, click (or the
    // check box's toggle). Assistive technology's default action.
    void activate(std::size_t control);

    // Told when the focus moves or a check box changes, for assistive technology.
    std::function<void(std::size_t control)> focus_changed;
    std::function<void(std::size_t control)> state_changed;

    // The visible control whose rectangle holds the pixel, transparent
    // pixels included; nullptr for the form's own surface and for a pixel
    // outside the client area.
    const Control* control_at(int x, int y) const;
    Cursor cursor_at(int x, int y) const;

    bool has_capture() const { return capture_.has_value(); }
    // A control the keyboard can reach now: in Tab order, visible, and drawn
    // on at least one pixel of the client area.
    bool reachable(const Control& control) const;

private:
    struct Capture {
        const Control* control;  // nullptr: the form's surface took the press
        std::int16_t held;       // the buttons pressed since, not yet released
        // Where the control was when the left button went down on it.
        float pressed_left = 0, pressed_top = 0;
    };

    bool in_client_area(int x, int y) const;
    // In Tab order and visible: it keeps the focus, in view or not.
    bool can_hold_focus(const Control& control) const;
    // control_at, with the control of `capture` taken where it was pressed.
    const Control* hit(int x, int y, const Capture* capture) const;

    MouseArgs args_for(const Control* target, std::int16_t button, int x, int y, std::int16_t shift) const;
    const ControlHandlers& handlers_of(const Control& control) const {
        return handlers_.controls[control.index()];
    }
    void toggle_check_box(Control& box);
    void move_focus(bool backward);
    void set_focus(std::optional<std::size_t> control);

    struct KeyPress {
        std::size_t control;
        Key key;
    };

    FormState& form_;
    const FormHandlers& handlers_;
    std::optional<Capture> capture_;
    std::optional<KeyPress> key_press_;  // a key holding a control pressed
};

}  // namespace host
