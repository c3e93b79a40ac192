#include "host/engine/router.h"

#include "host/engine/compositor.h"

namespace host {

Router::Router(FormState& form, const FormHandlers& handlers) : form_(form), handlers_(handlers) {}

bool Router::in_client_area(int x, int y) const {
    int width = 0, height = 0;
    shown_client_size(form_, width, height);
    return x >= 0 && y >= 0 && x < width && y < height;
}

const Control* Router::hit(int x, int y, const Capture* capture) const {
    // Only what shows is hit: a control reaching past the client area takes
    // no pixel outside it.
    if (!in_client_area(x, y)) return nullptr;
    const auto& controls = form_.controls();
    // Later controls lie above earlier ones.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& c = *it;
        if (!c.Visible()) continue;
        const bool pressed = capture != nullptr && capture->control == &c;
        const float left = pressed ? capture->pressed_left : c.Left();
        const float top = pressed ? capture->pressed_top : c.Top();
        // The pixels it is drawn on, as the compositor rounds them.
        if (pixel_rect(form_, left, top, c.Width(), c.Height()).contains(x, y)) return &c;
    }
    return nullptr;
}

const Control* Router::control_at(int x, int y) const { return hit(x, y, nullptr); }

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
    // Outside the client area with nothing pressed, a move only tells that
    // the pointer left the window: it changes nothing (the highlight stays).
    if (!capture_ && !in_client_area(x, y)) return;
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
    if (button == kLeftButton) {
        // Before its MouseDown can move it.
        capture_->pressed_left = target->Left();
        capture_->pressed_top = target->Top();
    }
    if (const auto& handler = handlers_of(*target).MouseDown) handler(args_for(target, button, x, y, shift));
}

void Router::button_released(std::int16_t button, int x, int y, std::int16_t shift) {
    if (form_.closed()) return;
    // A release whose press began outside the window (or was never seen)
    // belongs to nobody here: it neither lifts a button nor runs an action.
    if (!capture_ || (capture_->held & button) == 0) return;
    const Control* target = capture_->control;
    // A click is a left press and release on the same control: on a pixel it
    // covered when pressed (the press offset moves it from under a pointer
    // that stays) or one it covers now, sunk, as the user sees it.
    const bool click = button == kLeftButton && target != nullptr &&
                       (hit(x, y, &*capture_) == target || hit(x, y, nullptr) == target);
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

bool Router::can_hold_focus(const Control& control) const {
    return form_.description().controls[control.index()].tab_order >= 0 && control.Visible();
}

bool Router::reachable(const Control& control) const {
    if (!can_hold_focus(control)) return false;
    // In view: drawn on at least one pixel of the client area.
    int width = 0, height = 0;
    shown_client_size(form_, width, height);
    return pixel_rect(form_, control).meets(width, height);
}

void Router::set_focus(std::optional<std::size_t> control) {
    if (control == form_.focus()) return;
    form_.set_focus(control);
    if (control && focus_changed) focus_changed(*control);
}

void Router::focus(std::size_t control) {
    if (reachable(form_.control(control))) set_focus(control);
}

void Router::settle_focus() {
    // The focus is the user's choice: a control out of view keeps it.
    if (form_.focus() && can_hold_focus(form_.control(*form_.focus()))) return;
    std::optional<std::size_t> first;
    int lowest = 0;
    for (const Control& c : form_.controls()) {
        if (!reachable(c)) continue;
        const int order = form_.description().controls[c.index()].tab_order;
        if (!first || order < lowest) {
            first = c.index();
            lowest = order;
        }
    }
    set_focus(first);
}

void Router::move_focus(bool backward) {
    settle_focus();
    if (!form_.focus()) return;
    const auto& descriptions = form_.description().controls;
    const int here = descriptions[*form_.focus()].tab_order;
    // The next reachable control in Tab order, wrapping round at the end.
    std::optional<std::size_t> next, wrap;
    for (const Control& c : form_.controls()) {
        if (!reachable(c) || c.index() == *form_.focus()) continue;
        const int order = descriptions[c.index()].tab_order;
        const auto better = [&](const std::optional<std::size_t>& best, bool smaller) {
            if (!best) return true;
            const int other = descriptions[*best].tab_order;
            return smaller ? order < other : order > other;
        };
        const bool ahead = backward ? order < here : order > here;
        if (ahead && better(next, !backward)) next = c.index();
        if (!ahead && better(wrap, !backward)) wrap = c.index();
    }
    if (next)
        set_focus(next);
    else if (wrap)
        set_focus(wrap);
}

void Router::key_pressed(Key key, std::int16_t shift) {
    if (form_.closed()) return;
    form_.show_focus_cues();
    // While a key or a pointer button holds a control pressed, other keys wait.
    if (key_press_ || capture_) return;
    switch (key) {
        case Key::Tab: move_focus((shift & kShiftMask) != 0); return;
        case Key::Escape: form_.close(); return;
        case Key::Space:
        case Key::Enter: break;
        case Key::Other: return;
    }
    settle_focus();
    // A focused control out of view takes no key.
    if (!form_.focus() || !reachable(form_.control(*form_.focus()))) return;
    Control& control = form_.control(*form_.focus());
    if (control.kind() == ControlKind::CheckBox) {
        // A check box toggles on the key's release; Enter is not its key.
        if (key == Key::Space) key_press_ = KeyPress{control.index(), key};
        return;
    }
    key_press_ = KeyPress{control.index(), key};
    if (const auto& handler = handlers_of(control).MouseDown) {
        // The key stands for a left button pressed at the control's corner.
        MouseArgs args;
        args.Button = kLeftButton;
        args.Shift = shift;
        handler(args);
    }
}

void Router::key_released(Key key, std::int16_t shift) {
    if (form_.closed() || !key_press_ || key_press_->key != key) return;
    Control& control = form_.control(key_press_->control);
    key_press_.reset();
    if (control.kind() == ControlKind::CheckBox) {
        toggle_check_box(control);
        return;
    }
    const ControlHandlers& handlers = handlers_of(control);
    if (handlers.MouseUp) {
        // The key stands for a left button released over the control's corner.
        MouseArgs args;
        args.Button = kLeftButton;
        args.Shift = shift;
        handlers.MouseUp(args);
    }
    if (!form_.closed() && handlers.Click) handlers.Click();
}

void Router::activate(std::size_t index) {
    if (form_.closed() || capture_ || key_press_) return;
    Control& control = form_.control(index);
    if (!control.Visible()) return;
    if (control.kind() == ControlKind::CheckBox) {
        toggle_check_box(control);
        return;
    }
    const ControlHandlers& handlers = handlers_of(control);
    MouseArgs args;
    args.Button = kLeftButton;
    if (handlers.MouseDown) handlers.MouseDown(args);
    if (!form_.closed() && handlers.MouseUp) handlers.MouseUp(args);
    if (!form_.closed() && handlers.Click) handlers.Click();
}

void Router::toggle_check_box(Control& box) {
    // A user's click moves a ticked or grayed box to unticked, an unticked
    // one to ticked; Value already holds the new state when the handler runs.
    box.set_Value(box.Value() == 0 ? 1 : 0);
    if (state_changed) state_changed(box.index());
    if (const auto& handler = handlers_of(box).Click) handler();
}

}  // namespace host
