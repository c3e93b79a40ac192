// What a picture file may cost before anything decodes it.
//
// Pictures come from the medium, which anyone may have prepared: a file of a
// few hundred bytes can claim a canvas of gigapixels, and a decoder asked for
// it takes seconds and gigabytes before failing. The size is read from the
// header alone (JPEG, GIF, PNG), so a picture is refused before the codec
// allocates anything, and a refused picture counts as a missing one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The largest art file read whole into memory; the launcher's own pictures
// are well under a megabyte, so this leaves room for any real poster.
constexpr std::size_t kMaxPictureFileBytes = 16u * 1024u * 1024u;

// 4096 x 4096 pixels is 64 MiB decoded at 32 bits a pixel: above any screen
// the window can use, and still a bounded cost for a picture it never shows.
constexpr std::uint64_t kMaxPicturePixels = 4096ull * 4096ull;

// The picture's width and height from its header: the frame of a JPEG's
// first SOFn segment, a GIF's logical screen grown to cover every image
// descriptor, a PNG's IHDR. False for anything else, a zero size or a
// header cut short.
bool Picture_Size_From_Header(const unsigned char* data, std::size_t size, int& width,
                              int& height);

// True when the file is small enough, its header is one of the three and its
// pixel count is within kMaxPicturePixels.
bool Picture_Within_Limits(const unsigned char* data, std::size_t size);

}  // namespace host
