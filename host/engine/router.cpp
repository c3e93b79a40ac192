#include "host/engine/router.h"

namespace host {

Router::Router(FormState& form, const FormHandlers& handlers) : form_(form), handlers_(handlers) {}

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
    // While the form's surface holds the capture, its moves stay the form's.
    const Control* target = capture_ ? capture_->control : control_at(x, y);
    const MouseArgs args = args_for(target, buttons_held, x, y, shift);
    if (target == nullptr) {
        if (handlers_.MouseMove) handlers_.MouseMove(args);
        return;
    }
    if (const auto& handler = handlers_of(*target).MouseMove) handler(args);
}

void Router::button_pressed(std::int16_t button, int x, int y, std::int16_t shift) {
    if (form_.closed()) return;
    const Control* target = capture_ ? capture_->control : control_at(x, y);
    if (!capture_) capture_ = Capture{target, 0};
    capture_->held = static_cast<std::int16_t>(capture_->held | button);
    if (target == nullptr) return;  // the form has no press handler
    if (const auto& handler = handlers_of(*target).MouseDown)
        handler(args_for(target, button, x, y, shift));
}

void Router::button_released(std::int16_t button, int x, int y, std::int16_t shift) {
    if (form_.closed()) return;
    // A release whose press began outside the window (or was never seen)
    // belongs to nobody here: it neither lifts a button nor runs an action.
    if (!capture_ || (capture_->held & button) == 0) return;
    const Control* target = capture_->control;
    // A click is a left press and release on the same control.
    const bool click = button == kLeftButton && control_at(x, y) == target;
    capture_->held = static_cast<std::int16_t>(capture_->held & ~button);
    if (capture_->held == 0) capture_.reset();
    if (target == nullptr) return;
    const ControlHandlers& handlers = handlers_of(*target);
    if (handlers.MouseUp) handlers.MouseUp(args_for(target, button, x, y, shift));
    if (!click || form_.closed()) return;
    if (target->kind() == ControlKind::CheckBox)
        toggle_check_box(form_.control(target->index()));
    else if (handlers.Click)
        handlers.Click();
}

void Router::space_released() {
    if (form_.closed() || capture_) return;
    // The check box is the one control that takes the focus.
    for (Control& control : form_.controls()) {
        if (control.kind() != ControlKind::CheckBox) continue;
        if (control.Visible()) toggle_check_box(control);
        return;
    }
}

void Router::toggle_check_box(Control& box) {
    // A user's click moves a ticked or grayed box to unticked, an unticked
    // one to ticked; Value already holds the new state when the handler runs.
    box.set_Value(box.Value() == 0 ? 1 : 0);
    if (const auto& handler = handlers_of(box).Click) handler();
}

}  // namespace host
