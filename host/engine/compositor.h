// Composes the window's client area into one frame of pixels: the background
// colour, the background picture at its natural size, every visible picture
// control over it (transparent pixels leave what lies beneath), and the check
// box. Backends only copy the frame to the screen, and tests can read exact
// pixels without a display.
#pragma once

#include <cstdint>
#include <vector>

#include "host/toolkit.h"

namespace host {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // opaque 0xFFRRGGBB, row by row

    std::uint32_t at(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

// Pixels owned elsewhere (a window's own surface), 0xAARRGGBB or 0xXXRRGGBB
// words; `stride` counts pixels from one row to the next.
struct FrameView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Twips to the nearest pixel.
int to_pixels(float twips, float twips_per_pixel);

// The pixels a rectangle of twips is drawn on: columns left..right-1 and rows
// top..bottom-1, each edge rounded to the nearest pixel. Drawing and hit
// tests both take a control's pixels from here, so that a control reacts
// over exactly the pixels it shows on, at every density.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Drawn on at least one pixel of an area of width x height from 0, 0.
    bool meets(int width, int height) const {
        return left < right && top < bottom && left < width && top < height && right > 0 && bottom > 0;
    }
};
PixelRect pixel_rect(const FormState& form, float left, float top, float width, float height);
// A control's pixels at its place now.
PixelRect pixel_rect(const FormState& form, const Control& control);
// The pixels a picture placed at left, top is drawn on: its own size at its
// art's scale (before decoding, the described size).
PixelRect picture_rect(const FormState& form, const Picture& picture, float left, float top);

// The client area's described size in pixels at the form's density: the
// size the window is opened at.
void client_size(const FormState& form, int& width, int& height);
// The client area's real size in pixels: what the backend last reported,
// else the described size.
void shown_client_size(const FormState& form, int& width, int& height);

// Redraws the whole frame (sized to the real client area) and marks the form
// drawn: the back colour wherever the poster does not reach, and every
// visible control that meets the frame.
void compose(FormState& form, Frame& frame);
// The same into memory of any size (the window's own surface), saving a copy.
void compose(FormState& form, const FrameView& view);

}  // namespace host
