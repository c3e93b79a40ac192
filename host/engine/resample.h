// Resizing pictures for windows whose density is not the art's: the 2x art at
// 150 % or 175 %, the 1x art at 125 %.
#pragma once

#include "host/toolkit.h"

namespace host {

// The picture at width x height pixels, each target pixel the area-weighted
// average of the source pixels it covers, with colour weighted by alpha so
// that transparent pixels lend no colour to the edges. Shrinking averages
// like a box filter; enlarging mixes neighbouring pixels only across their
// shared edge, so lines stay as sharp as the enlargement allows.
Picture Resample(const Picture& source, int width, int height);

// The picture at that size: the picture itself when it already has it, else
// a resampled copy kept in the picture for the next call.
const Picture& Picture_At(const Picture& picture, int width, int height);

}  // namespace host
