#include "host/engine/engine.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "host/engine/compositor.h"

namespace host {

Engine::Engine(const FormDescription& description, Backend& backend)
    : backend_(backend), form_(description, kTwipsPerPixelAt96Dpi, kTwipsPerPixelAt96Dpi) {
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
        std::string error;
        if (!form_.closed() && form_.needs_redraw() && !Present(error))
            Report_Failure("cannot draw the window: " + error);
    }
    if (window_open_) {
        backend_.Destroy_Window();
        window_open_ = false;
    }
    return 0;
}

int Engine::art_scale() const {
    // Nearest art set, the 2x one from 150 % on: shrinking the 2x art loses
    // less than enlarging the 1x art.
    return kTwipsPerPixelAt96Dpi / form_.twips_per_pixel_x() >= 1.5f ? 2 : 1;
}

ScreenMetrics Engine::Screen_Metrics() {
    const ScreenMetrics metrics = backend_.Screen_Metrics();
    if (metrics.twips_per_pixel_x > 0 && metrics.twips_per_pixel_y > 0) {
        form_.set_twips_per_pixel(metrics.twips_per_pixel_x, metrics.twips_per_pixel_y);
        density_known_ = true;
    }
    return metrics;
}

PictureRef Engine::Load_Picture(const std::string& path) {
    if (art_scale() == 2) {
        const std::size_t dot = path.rfind('.');
        const std::size_t folder = path.find_last_of("\\/");
        if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) {
            if (PictureRef sharp = Load_Medium_Picture(path.substr(0, dot) + "_2x" + path.substr(dot))) {
                sharp->scale = 2;
                return sharp;
            }
        }
    }
    return Load_Medium_Picture(path);
}

PictureRef Engine::Load_Medium_Picture(const std::string& path) {
    // A file is decoded once and its picture kept while the file stays the
    // same: a hover that reads the art again costs a look at the file, not a
    // decoder's time. A file that failed is remembered as failed the same
    // way, or a hostile one would cost the decoder's time at every hover. A
    // file replaced or changed on disk is read anew.
    const std::string identity = backend_.Picture_File_Identity(path);
    if (!identity.empty()) {
        const auto kept = medium_pictures_.find(path);
        if (kept != medium_pictures_.end() && kept->second.first == identity) return kept->second.second;
    }
    PictureRef picture = backend_.Load_Picture(path);
    if (!identity.empty())
        medium_pictures_[path] = {identity, picture};
    else
        medium_pictures_.erase(path);
    return picture;
}

bool Engine::Decode_Embedded_At(const PictureRef& picture, int scale, bool report) {
    // The described size is the 1x art's; the 2x art is exactly twice.
    const int described_width = picture->width / picture->scale * scale;
    const int described_height = picture->height / picture->scale * scale;
    const std::string name = scale == 1 ? picture->source : picture->source + "_2x";
    Picture decoded;  // arrives with the described size; the backend sets the decoded one
    decoded.width = described_width;
    decoded.height = described_height;
    std::string error;
    if (!backend_.Decode_Embedded(name, decoded, error)) {
        // No error: the backend reported the cause already (no display).
        if (report && !error.empty()) Report_Failure("cannot decode the picture " + name + ": " + error);
        return false;
    }
    if (decoded.width != described_width || decoded.height != described_height) {
        // Places and hit tests follow the described size; another size would
        // draw art where the controls are not.
        if (report)
            Report_Failure("the picture " + name + " is " + std::to_string(decoded.width) + "x" +
                           std::to_string(decoded.height) + ", not " + std::to_string(described_width) + "x" +
                           std::to_string(described_height));
        return false;
    }
    // Filled in place: every control that shows this picture shares the object.
    picture->width = decoded.width;
    picture->height = decoded.height;
    picture->scale = scale;
    picture->argb = std::move(decoded.argb);
    picture->opaque = All_Opaque(picture->argb);
    picture->resampled.reset();
    form_.mark_dirty();
    return true;
}

void Engine::Decode_Embedded(const PictureRef& picture) {
    const int wanted = art_scale();
    if (!picture->argb.empty() && picture->scale == wanted) return;
    // The 2x art falls back to the 1x art, which every program carries.
    if (wanted == 2 && Decode_Embedded_At(picture, 2, false)) return;
    if (picture->argb.empty() || picture->scale != 1) Decode_Embedded_At(picture, 1, true);
}

void Engine::Decode_In_View(int width, int height, int done_width, int done_height) {
    for (const Control& control : form_.controls()) {
        if (!control.Visible() || !control.Picture()) continue;
        // Where the compositor draws it.
        const PixelRect r = picture_rect(form_, *control.Picture(), control.Left(), control.Top());
        if (r.meets(width, height) && !r.meets(done_width, done_height)) Decode_Embedded(control.Picture());
    }
}

void Engine::density_changed(float twips_per_pixel) {
    if (twips_per_pixel <= 0) return;
    form_.set_twips_per_pixel(twips_per_pixel, twips_per_pixel);
    density_known_ = true;
    // Pictures already decoded follow the new art set; the others are
    // decoded at it when their time comes.
    for (const PictureRef& picture : form_.embedded_pictures())
        if (!picture->argb.empty()) Decode_Embedded(picture);
    form_.mark_dirty();
}

void Engine::client_resized(int width, int height) {
    form_.set_shown_size(width, height);
    // A control that left the client area keeps the focus (the user chose
    // it); when none has it, one that came into view takes it.
    if (router_) router_->settle_focus();
}

void Engine::Show_Window() {
    if (window_open_ || form_.closed()) return;
    if (!density_known_) Screen_Metrics();
    // Only what the first frame shows is decoded before it: the background
    // and the art of the visible controls that meet the client area. The
    // rest follows once the window is up.
    Decode_Embedded(form_.background());
    int width = 0, height = 0;
    shown_client_size(form_, width, height);
    Decode_In_View(width, height, 0, 0);

    WindowPlacement placement{};
    placement.caption = form_.description().caption;
    placement.left = to_pixels(form_.Left(), form_.twips_per_pixel_x());
    placement.top = to_pixels(form_.Top(), form_.twips_per_pixel_y());
    client_size(form_, placement.client_width, placement.client_height);
    WorkArea area;
    if (backend_.Work_Area(placement.client_width, placement.client_height, area))
        Keep_On_Screen(area, placement);
    if (!backend_.Open_Window(placement)) return;
    window_open_ = true;
    // Opening may have given the client area another size (the system's
    // frame, a window manager): art that came into view with it is drawn in
    // the first frame too.
    int opened_width = 0, opened_height = 0;
    shown_client_size(form_, opened_width, opened_height);
    if (opened_width != width || opened_height != height)
        Decode_In_View(opened_width, opened_height, width, height);
    std::string error;
    if (!Present(error)) {
        // A window whose frame cannot be shown is one nobody can see or
        // close: it goes at once, and the run ends with a failure.
        Report_Failure("cannot show the window: " + error);
        backend_.Destroy_Window();
        window_open_ = false;
    }
}

bool Engine::Present(std::string& error) {
    // A frame is as large as the window: at a density no screen has, or with
    // the system short of memory, it may not fit. Then there is no frame, as
    // for any other failure to draw, rather than an end by exception.
    try {
        return backend_.Present(form_, error);
    } catch (const std::bad_alloc&) {
        // The frame that was tried: as large as the window is now.
        int width = 0;
        int height = 0;
        shown_client_size(form_, width, height);
        error = "no memory for a frame of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels";
        return false;
    }
}

void Engine::Keep_On_Screen(const WorkArea& area, WindowPlacement& placement) {
    if (area.width <= 0 || area.height <= 0) return;
    const auto fit = [](int& point, int frame_before, int frame_size, int area_start, int area_size) {
        const int overflow = point - frame_before + frame_size - (area_start + area_size);
        if (overflow > 0) point -= overflow;
        point = std::max(point, area_start + frame_before);
    };
    // Only ever moved left or up: a window that starts left of or above the
    // area stays where it was put.
    const int left = placement.left;
    const int top = placement.top;
    fit(placement.left, area.frame_left, placement.client_width + area.frame_extra_width, area.left,
        area.width);
    fit(placement.top, area.frame_top, placement.client_height + area.frame_extra_height, area.top,
        area.height);
    placement.left = std::min(placement.left, left);
    placement.top = std::min(placement.top, top);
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
