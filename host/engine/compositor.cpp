#include "host/engine/compositor.h"

#include "host/engine/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace host {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kBoxBorder = 0xFF404040u;
constexpr std::uint32_t kBoxFace = 0xFFFFFFFFu;
constexpr std::uint32_t kBoxGrayed = 0xFFC0C0C0u;
constexpr std::uint32_t kTick = 0xFF000000u;
constexpr int kBoxSize = 13;

void fill(const FrameView& frame, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, frame.width);
    y1 = std::min(y1, frame.height);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = frame.pixels + static_cast<std::size_t>(y) * frame.stride;
        std::fill(row + x0, row + std::max(x0, x1), colour);
    }
}

void put(const FrameView& frame, int x, int y, std::uint32_t colour) {
    if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
        frame.pixels[static_cast<std::size_t>(y) * frame.stride + x] = colour;
}

std::uint32_t blend(std::uint32_t over, std::uint32_t under) {
    const std::uint32_t a = over >> 24;
    if (a == 0xFF) return over;
    if (a == 0) return under;
    auto channel = [&](int shift) {
        const std::uint32_t o = (over >> shift) & 0xFF;
        const std::uint32_t u = (under >> shift) & 0xFF;
        return ((o * a + u * (255 - a) + 127) / 255) << shift;
    };
    return kOpaque | channel(16) | channel(8) | channel(0);
}

// Draws a picture with its top left corner at (left, top), at its own pixels.
void draw_pixels(const FrameView& frame, const Picture& picture, int left, int top) {
    if (picture.argb.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) ||
        picture.argb.empty())
        return;  // not decoded (no display yet) or broken: nothing to draw
    const int x0 = std::max(0, -left);
    const int y0 = std::max(0, -top);
    const int x1 = std::min(picture.width, frame.width - left);
    const int y1 = std::min(picture.height, frame.height - top);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* src = picture.argb.data() + static_cast<std::size_t>(y) * picture.width;
        std::uint32_t* dst = frame.pixels + static_cast<std::size_t>(y + top) * frame.stride + left;
        if (picture.opaque)
            std::copy(src + x0, src + x1, dst + x0);
        else
            for (int x = x0; x < x1; ++x) dst[x] = blend(src[x], dst[x]);
    }
}

// Draws a picture over the twips rectangle it covers, resampled when the
// window's density is not the picture's own.
void draw(const FrameView& frame, const FormState& form, const Picture& picture, float left_twips,
          float top_twips) {
    if (picture.argb.empty() || picture.scale <= 0) return;
    const PixelRect r = picture_rect(form, picture, left_twips, top_twips);
    draw_pixels(frame, Picture_At(picture, r.right - r.left, r.bottom - r.top), r.left, r.top);
}

// A flat box on its ground, ticked for 1, grayed for 2.
void draw_check_box(const FrameView& frame, const FormState& form, const Control& box) {
    const float tx = form.twips_per_pixel_x();
    const auto [left, top, right, bottom] = pixel_rect(form, box);
    fill(frame, left, top, right, bottom, kOpaque | form.description().check_ground_colour);

    // The box is 13 pixels at 96 dpi and grows with the density.
    const int box_size = std::max(kBoxSize,
                                  static_cast<int>(std::lround(kBoxSize * kTwipsPerPixelAt96Dpi / tx)));
    const int size = std::min({box_size, right - left, bottom - top});
    if (size < 3) return;
    const int bx = left;
    const int by = top + (bottom - top - size) / 2;
    fill(frame, bx, by, bx + size, by + size, kBoxBorder);
    fill(frame, bx + 1, by + 1, bx + size - 1, by + size - 1, box.Value() == 2 ? kBoxGrayed : kBoxFace);
    if (box.Value() == 0) return;
    // The tick: a short stroke down to the right, then a long one up, three
    // pixels thick, scaled to the box.
    const int inner = size - 2;
    const int x0 = bx + 1 + inner / 5;
    const int ymid = by + 1 + inner / 2;
    const int down = std::max(1, inner / 4);
    const std::uint32_t ink = box.Value() == 2 ? 0xFF808080u : kTick;
    for (int i = 0; i <= down; ++i)
        for (int t = 0; t < 3; ++t) put(frame, x0 + i, ymid - 1 + i + t, ink);
    const int up = inner - inner / 5 - down - 2;
    for (int i = 1; i <= up; ++i)
        for (int t = 0; t < 3; ++t) put(frame, x0 + down + i, ymid - 1 + down - i + t, ink);
}

// A dotted rectangle one pixel outside the control, as Windows draws a
// focus rectangle; black and white dots so that it shows on any art.
void draw_focus_rectangle(const FrameView& frame, const FormState& form, const Control& c) {
    const PixelRect r = pixel_rect(form, c);
    const int left = r.left - 1;
    const int top = r.top - 1;
    const int right = r.right;
    const int bottom = r.bottom;
    auto dot = [&](int x, int y) { put(frame, x, y, ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u); };
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        dot(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        dot(right, y);
    }
}

}  // namespace

int to_pixels(float twips, float twips_per_pixel) {
    return static_cast<int>(std::lround(twips / twips_per_pixel));
}

PixelRect pixel_rect(const FormState& form, float left, float top, float width, float height) {
    const float tx = form.twips_per_pixel_x();
    const float ty = form.twips_per_pixel_y();
    return PixelRect{to_pixels(left, tx), to_pixels(top, ty), to_pixels(left + width, tx),
                     to_pixels(top + height, ty)};
}

PixelRect pixel_rect(const FormState& form, const Control& control) {
    return pixel_rect(form, control.Left(), control.Top(), control.Width(), control.Height());
}

PixelRect picture_rect(const FormState& form, const Picture& picture, float left, float top) {
    const float twips_per_art_pixel = kTwipsPerPixelAt96Dpi / static_cast<float>(std::max(picture.scale, 1));
    return pixel_rect(form, left, top, static_cast<float>(picture.width) * twips_per_art_pixel,
                      static_cast<float>(picture.height) * twips_per_art_pixel);
}

void client_size(const FormState& form, int& width, int& height) {
    width = to_pixels(form.description().client_width, form.twips_per_pixel_x());
    height = to_pixels(form.description().client_height, form.twips_per_pixel_y());
}

void shown_client_size(const FormState& form, int& width, int& height) {
    if (form.shown_width() > 0 && form.shown_height() > 0) {
        width = form.shown_width();
        height = form.shown_height();
        return;
    }
    client_size(form, width, height);
}

// True when the background picture alone covers every pixel of the frame.
bool background_covers(const FormState& form, const FrameView& frame) {
    const Picture& poster = *form.background();
    if (!poster.opaque || poster.scale <= 0) return false;
    const float twips_per_art_pixel = kTwipsPerPixelAt96Dpi / static_cast<float>(poster.scale);
    return to_pixels(static_cast<float>(poster.width) * twips_per_art_pixel, form.twips_per_pixel_x()) >=
               frame.width &&
           to_pixels(static_cast<float>(poster.height) * twips_per_art_pixel, form.twips_per_pixel_y()) >=
               frame.height;
}

void compose(FormState& form, const FrameView& frame) {
    // The back colour shows only where the poster does not reach.
    if (!background_covers(form, frame))
        fill(frame, 0, 0, frame.width, frame.height, kOpaque | form.description().back_colour);
    draw(frame, form, *form.background(), 0, 0);
    for (const Control& c : form.controls()) {
        if (!c.Visible()) continue;
        if (c.kind() == ControlKind::CheckBox)
            draw_check_box(frame, form, c);
        else if (c.Picture())
            draw(frame, form, *c.Picture(), c.Left(), c.Top());
    }
    if (form.focus_cues() && form.focus() && form.control(*form.focus()).Visible())
        draw_focus_rectangle(frame, form, form.control(*form.focus()));
    form.mark_drawn();
}

void compose(FormState& form, Frame& frame) {
    int width = 0;
    int height = 0;
    shown_client_size(form, width, height);
    // More pixels than the process can address (a 32-bit program at a density
    // no screen has) is memory it cannot have, like any other failed
    // allocation; the frame keeps its last size and pixels until one fits.
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(width, 0)) *
                                static_cast<std::uint64_t>(std::max(height, 0));
    if (count > frame.argb.max_size()) throw std::bad_alloc();
    frame.argb.resize(static_cast<std::size_t>(count));
    frame.width = width;
    frame.height = height;
    compose(form, FrameView{frame.argb.data(), frame.width, frame.height, frame.width});
}

}  // namespace host
