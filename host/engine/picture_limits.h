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

// A progressive JPEG is decoded in as many passes over the whole picture as
// it has scans, and a scan costs a few bytes: 20,000 of them in 220 KB keep
// a decoder busy for tens of seconds. A real picture has about ten; with
// more than this, as libjpeg-turbo's own tools do when asked to limit scans,
// the picture is refused and counts as missing.
constexpr std::size_t kMaxJpegScans = 100;

// The formats the header check knows; a decoder is asked for this one only,
// never left to guess from the rest of the file.
enum class PictureKind { None = 0, Jpeg, Gif, Png };

// The picture's width and height from its header: the frame of a JPEG's
// first SOFn segment, a GIF's logical screen grown to cover every image
// descriptor, a PNG's IHDR. False for anything else, a zero size or a
// header cut short.
bool Picture_Size_From_Header(const unsigned char* data, std::size_t size, int& width, int& height);

// The same, and which of the three it is (None, leaving the outputs alone,
// for anything else).
PictureKind Picture_Kind_From_Header(const unsigned char* data, std::size_t size, int& width, int& height);

// What Jpeg_Scan_Count gives for a JPEG whose segments cannot be followed
// to its end: more than any limit.
constexpr std::size_t kJpegScansUnknown = SIZE_MAX;

// The number of scans (SOS segments) of a JPEG up to its end-of-image
// marker or the end of the data; 0 for anything else; kJpegScansUnknown
// when something other than a marker stands where a segment must start, or
// a segment's length is under 2: a decoder skips such bytes and reads on,
// so the scans after them cannot be counted.
std::size_t Jpeg_Scan_Count(const unsigned char* data, std::size_t size);

// True when the file is small enough, its header is one of the three, its
// pixel count is within kMaxPicturePixels and, for a JPEG, it has at most
// kMaxJpegScans scans; `kind` says which of the three (None when false).
bool Picture_Within_Limits(const unsigned char* data, std::size_t size, PictureKind& kind);
bool Picture_Within_Limits(const unsigned char* data, std::size_t size);

// Whether a decoded picture of this size is within kMaxPicturePixels.
bool Pixels_Within_Limits(int width, int height);

}  // namespace host
