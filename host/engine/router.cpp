#include "host/engine/router.h"

namespace host {

Router::Router(FormState& form, FormEvents& events) : form_(form), events_(events) {}

const Control* Router::control_at(int x, int y) const {
    // A pixel belongs to a control when the pixel's top left corner lies in
    // the control's rectangle of twips.
    const float tx = static_cast<float>(x) * form_.twips_per_pixel_x();
    const float ty = static_cast<float>(y) * form_.twips_per_pixel_y();
    const auto& controls = form_.controls();
    // Later controls lie above earlier ones.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& c = *it;
        if (!c.Visible()) continue;
        if (tx >= c.Left() && tx < c.Left() + c.Width() && ty >= c.Top() &&
            ty < c.Top() + c.Height())
            return &c;
    }
    return nullptr;
}

Cursor Router::cursor_at(int x, int y) const {
    const Control* c = control_at(x, y);
    return c != nullptr ? c->cursor() : Cursor::Arrow;
}

MouseArgs Router::args_for(const Control* target, std::int16_t button, int x, int y,
                           std::int16_t shift) const {
    MouseArgs args;
    args.Button = button;
    args.Shift = shift;
    args.X = static_cast<float>(x) * form_.twips_per_pixel_x();
    args.Y = static_cast<float>(y) * form_.twips_per_pixel_y();
    if (target != nullptr) {
        args.X -= target->Left();
        args.Y -= target->Top();
    }
    return args;
}

void Router::pointer_moved(int x, int y, std::int16_t buttons_held, std::int16_t shift) {
    if (form_.closed()) return;
    const Control* target = capture_ ? capture_->control : control_at(x, y);
    if (capture_ && target == nullptr) {
        // The form's surface holds the capture: its moves stay the form's.
        events_.Form_MouseMove(args_for(nullptr, buttons_held, x, y, shift));
        return;
    }
    const MouseArgs args = args_for(target, buttons_held, x, y, shift);
    if (target == nullptr) {
        events_.Form_MouseMove(args);
        return;
    }
    switch (target->id()) {
        case ControlId::Image1: events_.Image1_MouseMove(args); break;
        case ControlId::Image2: events_.Image2_MouseMove(args); break;
        case ControlId::Image11: events_.Image11_MouseMove(args); break;
        default: break;  // the check box and the art holders have no move handler
    }
}

void Router::button_pressed(std::int16_t button, int x, int y, std::int16_t shift) {
    if (form_.closed()) return;
    const Control* target = capture_ ? capture_->control : control_at(x, y);
    if (!capture_) capture_ = Capture{target, 0};
    capture_->held = static_cast<std::int16_t>(capture_->held | button);
    if (target == nullptr) return;  // the form has no press handler
    const MouseArgs args = args_for(target, button, x, y, shift);
    switch (target->id()) {
        case ControlId::Image1: events_.Image1_MouseDown(args); break;
        case ControlId::Image2: events_.Image2_MouseDown(args); break;
        case ControlId::Image11: events_.Image11_MouseDown(args); break;
        default: break;
    }
}

void Router::button_released(std::int16_t button, int x, int y, std::int16_t shift) {
    if (form_.closed()) return;
    const Control* target = capture_ ? capture_->control : control_at(x, y);
    // A click is a left press and release on the same control.
    const bool click = capture_ && (capture_->held & button) != 0 && button == kLeftButton &&
                       control_at(x, y) == target;
    if (capture_) {
        capture_->held = static_cast<std::int16_t>(capture_->held & ~button);
        if (capture_->held == 0) capture_.reset();
    }
    if (target == nullptr) return;
    const MouseArgs args = args_for(target, button, x, y, shift);
    switch (target->id()) {
        case ControlId::Image1: events_.Image1_MouseUp(args); break;
        case ControlId::Image2: events_.Image2_MouseUp(args); break;
        case ControlId::Image11:
            events_.Image11_MouseUp(args);
            if (click && !form_.closed()) events_.Image11_Click();
            break;
        case ControlId::Check1:
            if (click) toggle_check_box(form_.control(ControlId::Check1));
            break;
        default: break;
    }
}

void Router::space_released() {
    if (form_.closed() || capture_) return;
    Control& box = form_.control(ControlId::Check1);
    if (box.Visible()) toggle_check_box(box);
}

void Router::toggle_check_box(Control& box) {
    // A user's click moves a ticked or grayed box to unticked, an unticked
    // one to ticked; Value already holds the new state when the handler runs.
    box.set_Value(box.Value() == 0 ? 1 : 0);
    events_.Check1_Click();
}

}  // namespace host
