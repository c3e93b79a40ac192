#include "host/engine/engine.h"

#include <stdexcept>

#include "host/engine/compositor.h"

namespace host {

Engine::Engine(const FormDescription& description, Backend& backend)
    : backend_(backend),
      form_(description, kTwipsPerPixelAt96Dpi, kTwipsPerPixelAt96Dpi) {
    backend_.attach(*this, *this, this);
}

void Engine::End_Program() {
    ended_ = true;
    backend_.End_Program();
}

Router& Engine::router() {
    if (!router_) throw std::logic_error("Start the engine before sending input");
    return *router_;
}

bool Engine::Start(FormHandlers& handlers) {
    router_.emplace(form_, handlers);
    router_->focus_changed = [this](std::size_t control) {
        if (window_open_) backend_.Accessibility_Event(Backend::AccessibleEvent::Focus, control);
    };
    router_->state_changed = [this](std::size_t control) {
        if (window_open_) backend_.Accessibility_Event(Backend::AccessibleEvent::State, control);
    };
    if (handlers.Load) handlers.Load();
    if (ended_ || form_.closed()) return false;
    router_->settle_focus();
    Show_Window();
    return window_open_;
}

int Engine::Run(FormHandlers& handlers) {
    if (!Start(handlers)) return ended_ || form_.closed() ? 0 : 1;
    return Pump();
}

int Engine::Pump() {
    if (window_open_) {
        // What the first frame did not need: icons, the pointer, the other art.
        backend_.Finish_Window(form_.description());
        for (const PictureRef& picture : form_.embedded_pictures()) Decode_Embedded(picture);
    }
    while (!form_.closed() && backend_.Wait_Events()) {
        if (!form_.closed() && form_.needs_redraw()) backend_.Present(form_);
    }
    if (window_open_) {
        backend_.Destroy_Window();
        window_open_ = false;
    }
    return 0;
}

void Engine::Decode_Embedded(const PictureRef& picture) {
    if (!picture->argb.empty()) return;
    // Filled in place: every control that shows this picture shares the object.
    const int described_width = picture->width;
    const int described_height = picture->height;
    Picture decoded;  // arrives with the described size; the backend sets the decoded one
    decoded.width = described_width;
    decoded.height = described_height;
    std::string error;
    if (!backend_.Decode_Embedded(picture->source, decoded, error)) {
        Report_Failure("cannot decode the picture " + picture->source + ": " + error);
        return;
    }
    if (decoded.width != described_width || decoded.height != described_height) {
        // Places and hit tests follow the described size; another size would
        // draw art where the controls are not.
        Report_Failure("the picture " + picture->source + " is " + std::to_string(decoded.width) +
                       "x" + std::to_string(decoded.height) + ", not " +
                       std::to_string(described_width) + "x" + std::to_string(described_height));
        return;
    }
    picture->argb = std::move(decoded.argb);
    form_.mark_dirty();
}

void Engine::Show_Window() {
    if (window_open_ || form_.closed()) return;
    // Only what the first frame shows is decoded before it: the background
    // and the visible controls' art. The rest follows once the window is up.
    Decode_Embedded(form_.background());
    for (const Control& control : form_.controls())
        if (control.Visible() && control.Picture()) Decode_Embedded(control.Picture());

    WindowPlacement placement{};
    placement.caption = form_.description().caption;
    placement.left = to_pixels(form_.Left(), form_.twips_per_pixel_x());
    placement.top = to_pixels(form_.Top(), form_.twips_per_pixel_y());
    client_size(form_, placement.client_width, placement.client_height);
    if (!backend_.Open_Window(placement)) return;
    window_open_ = true;
    backend_.Present(form_);
}

void Engine::Update_Cursor(int x, int y) {
    const Cursor wanted = router_->cursor_at(x, y);
    if (wanted == shown_cursor_) return;
    shown_cursor_ = wanted;
    backend_.Set_Cursor(wanted);
}

void Engine::pointer_moved(int x, int y, std::int16_t buttons_held, std::int16_t shift) {
    if (!router_) return;
    Update_Cursor(x, y);
    router_->pointer_moved(x, y, buttons_held, shift);
}

void Engine::button_pressed(std::int16_t button, int x, int y, std::int16_t shift) {
    if (router_) router_->button_pressed(button, x, y, shift);
}

void Engine::button_released(std::int16_t button, int x, int y, std::int16_t shift) {
    if (router_) router_->button_released(button, x, y, shift);
}

void Engine::key_pressed(Key key, std::int16_t shift) {
    if (router_) router_->key_pressed(key, shift);
}

void Engine::key_released(Key key, std::int16_t shift) {
    if (router_) router_->key_released(key, shift);
}

std::vector<AccessibleNode> Engine::accessible_children() const {
    if (!router_) return {};
    return Accessible_Children(form_, *router_);
}

bool Engine::do_default_action(std::size_t child) {
    const std::vector<AccessibleNode> nodes = accessible_children();
    if (child >= nodes.size() || !nodes[child].control) return false;
    router_->activate(*nodes[child].control);
    return true;
}

bool Engine::focus_child(std::size_t child) {
    const std::vector<AccessibleNode> nodes = accessible_children();
    if (child >= nodes.size() || !nodes[child].focusable) return false;
    router_->focus(*nodes[child].control);
    return true;
}

}  // namespace host
