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
