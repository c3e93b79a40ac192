// The controls' properties and the form they belong to. Every setter that
// changes what the frame shows marks the form dirty, so that a backend redraws
// only after an event that really changed something.
#include "host/toolkit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>

namespace host {

Control::Control(FormState& form, std::size_t index, const ControlDescription& description,
                 PictureRef picture)
    : form_(&form),
      index_(index),
      name_(description.name),
      kind_(description.kind),
      cursor_(description.cursor),
      left_(description.left),
      top_(description.top),
      width_(description.width),
      height_(description.height),
      picture_(std::move(picture)) {
    fit_picture();
}

void Control::fit_picture() {
    // A picture is designed at 96 dpi (15 twips a pixel of the 1x art); its
    // control takes the picture's design size in twips at every density, and
    // the compositor scales the pixels to the window's.
    if (picture_ && picture_->width > 0 && picture_->height > 0 && picture_->scale > 0) {
        const float twips_per_art_pixel = kTwipsPerPixelAt96Dpi / static_cast<float>(picture_->scale);
        width_ = static_cast<float>(picture_->width) * twips_per_art_pixel;
        height_ = static_cast<float>(picture_->height) * twips_per_art_pixel;
    }
}

void Control::changed() { form_->mark_dirty(); }

void Control::set_Left(float twips) {
    if (twips == left_) return;
    left_ = twips;
    changed();
}

void Control::set_Top(float twips) {
    if (twips == top_) return;
    top_ = twips;
    changed();
}

void Control::set_Visible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    changed();
}

void Control::set_Picture(PictureRef picture) {
    if (picture == picture_) return;
    picture_ = std::move(picture);
    fit_picture();
    changed();
}

void Control::set_Value(std::int16_t value) {
    if (value == value_) return;
    value_ = value;
    changed();
}

bool All_Opaque(const std::vector<std::uint32_t>& argb) {
    // One pass without an early exit, which the compiler turns into wide AND instructions.
    std::uint32_t every = 0xFFFFFFFFu;
    for (const std::uint32_t pixel : argb) every &= pixel;
    return (every >> 24) == 0xFF;
}

std::size_t FormDescription::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (name == controls[i].name) return i;
    throw std::logic_error("no control named " + std::string(name));
}

std::string Report_Line(const char* program, const char* outcome, const std::string& text) {
    return std::string(program) + ": " + outcome + ": " + text;
}

void Toolkit::Report_Not_Shown(const std::string& why) {
    Report(Report_Line(form().description().program, "not shown", why));
}

void Toolkit::Report_Failure(const std::string& what) {
    Report(Report_Line(form().description().program, "failed", what));
}

namespace {

PictureRef placeholder(const char* name, int width, int height) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->source = name;
    return picture;
}

}  // namespace

FormState::FormState(const FormDescription& description, float twips_per_pixel_x, float twips_per_pixel_y)
    : description_(description), tpp_x_(twips_per_pixel_x), tpp_y_(twips_per_pixel_y) {
    background_ = placeholder(description.background_picture, description.background_width,
                              description.background_height);
    // One picture object per embedded name: controls that start with the same
    // art share it, as assigning one control's picture to another does.
    std::map<std::string_view, PictureRef> by_name;
    controls_.reserve(description.controls.size());
    for (const ControlDescription& c : description.controls) {
        PictureRef picture;
        if (c.picture != nullptr) {
            auto& shared = by_name[c.picture];
            if (!shared) shared = placeholder(c.picture, c.picture_width, c.picture_height);
            picture = shared;
        }
        controls_.emplace_back(*this, controls_.size(), c, std::move(picture));
    }
    dirty_ = true;
}

void FormState::set_twips_per_pixel(float x, float y) {
    if (x == tpp_x_ && y == tpp_y_) return;
    tpp_x_ = x;
    tpp_y_ = y;
    for (Control& c : controls_) c.fit_picture();
    shown_width_ = 0;
    shown_height_ = 0;
    dirty_ = true;
}

void FormState::set_shown_size(int width, int height) {
    if (width <= 0 || height <= 0) return;  // a minimised window keeps its last size
    if (width == shown_width_ && height == shown_height_) return;
    shown_width_ = width;
    shown_height_ = height;
    dirty_ = true;
}

void FormState::set_focus(std::optional<std::size_t> control) {
    if (control == focus_) return;
    focus_ = control;
    if (focus_cues_) dirty_ = true;
}

void FormState::show_focus_cues() {
    if (focus_cues_) return;
    focus_cues_ = true;
    if (focus_) dirty_ = true;
}

std::vector<PictureRef> FormState::embedded_pictures() const {
    std::vector<PictureRef> all{background_};
    for (const Control& c : controls_) {
        if (c.Picture() && std::find(all.begin(), all.end(), c.Picture()) == all.end())
            all.push_back(c.Picture());
    }
    return all;
}

}  // namespace host
