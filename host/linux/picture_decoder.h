// The Linux program's picture decoding: JPEG with libjpeg-turbo, PNG with
// libpng (and zlib), GIF with giflib, all three linked in.
//
// A picture is decoded only as the kind its first bytes announce, the kind
// whose header the size check read; a file that looks like one kind is never
// handed to another decoder. The size is checked against the picture limits
// before any decoder allocates the pixels and again once the decoder has
// read its own header. Anything that fails, memory that cannot be had
// included, leaves the picture empty and counts as a missing picture.
#pragma once

#include <cstddef>

#include "host/toolkit.h"

namespace linux_host {

enum class Picture_Kind { Unknown, Jpeg, Gif, Png };

// The kind the file's signature announces: JPEG's start-of-image marker,
// "GIF87a"/"GIF89a", PNG's eight-byte signature.
Picture_Kind Picture_Kind_Of(const unsigned char* data, std::size_t size);

// Decodes into `picture.width`, `.height` and `.argb` (0xAARRGGBB, not
// premultiplied; a GIF's transparent colour has alpha 0). False, with the
// picture's pixels left empty, for a file past the limits, a kind other than
// the three, a damaged file or a failed allocation.
bool Decode_Picture(const unsigned char* data, std::size_t size, host::Picture& picture);

// The same without the header check: the decoder of that kind alone, within
// its own limits (those of the header check, counted as it reads). For
// callers that ran the check, and for the decoders' own tests.
bool Decode_Picture_As(Picture_Kind kind, const unsigned char* data, std::size_t size,
                       host::Picture& picture);

}  // namespace linux_host
