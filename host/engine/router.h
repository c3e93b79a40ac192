// Routes plain pointer and key input to the handlers bound to the form.
//
// Backends call inward with positions in client-area pixels; the rules live
// here once for every backend and for the tests:
// - a move goes to the visible control under the pointer, else to the form;
// - the control that took a press keeps every pointer event, wherever the
//   pointer is, until no button is held any more: every release reaches the
//   control whose press it ends, and a release whose press the window never
//   saw reaches nobody;
// - a left press and release on the same control give MouseDown, MouseUp,
//   then Click;
// - a click on a check box (or the space bar, when a check box is the control
//   that takes the focus) changes its Value first, then calls its Click;
// - hidden controls take nothing, and nothing reaches a closed window.
#pragma once

#include <cstdint>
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
    // The space bar's release on the window: toggles the check box that has
    // the focus.
    void space_released();

    // The visible control whose rectangle holds the pixel, transparent
    // pixels included; nullptr for the form's own surface.
    const Control* control_at(int x, int y) const;
    Cursor cursor_at(int x, int y) const;

    bool has_capture() const { return capture_.has_value(); }

private:
    struct Capture {
        const Control* control;  // nullptr: the form's surface took the press
        std::int16_t held;       // the buttons pressed since, not yet released
    };

    MouseArgs args_for(const Control* target, std::int16_t button, int x, int y,
                       std::int16_t shift) const;
    const ControlHandlers& handlers_of(const Control& control) const {
        return handlers_.controls[control.index()];
    }
    void toggle_check_box(Control& box);

    FormState& form_;
    const FormHandlers& handlers_;
    std::optional<Capture> capture_;
};

}  // namespace host
