#include "host/engine/picture_limits.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

unsigned big_endian16(const unsigned char* p) { return (unsigned{p[0]} << 8) | p[1]; }
unsigned little_endian16(const unsigned char* p) { return unsigned{p[0]} | (unsigned{p[1]} << 8); }
std::uint32_t big_endian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Start-of-frame markers: baseline, extended, progressive, lossless, in their
// Huffman and arithmetic forms. C4 (DHT), C8 (JPG) and CC (DAC) are not frames.
bool is_start_of_frame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool jpeg_size(const unsigned char* data, std::size_t size, int& width, int& height) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF) return false;          // segments follow one another
        while (at < size && data[at] == 0xFF) ++at;  // fill bytes
        if (at >= size) return false;
        const unsigned char marker = data[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        // The image data (SOS) or its end before any frame: no size to read.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false;
        if (size - at < 2) return false;
        const std::size_t length = big_endian16(data + at);
        if (length < 2 || size - at < length) return false;
        if (is_start_of_frame(marker)) {
            if (length < 7) return false;
            height = static_cast<int>(big_endian16(data + at + 3));
            width = static_cast<int>(big_endian16(data + at + 5));
            // A height of 0 is defined later by a DNL segment: not knowable here.
            return width > 0 && height > 0;
        }
        at += length;
    }
    return false;
}

// The number of scans (SOS segments) up to the end of the image, walking
// every segment and the coded data between them. Each scan of a progressive
// JPEG is a pass over the whole picture for the decoder.
//
// Where a marker must start and something else is there (a byte other than
// 0xFF, a stuffed 0xFF 0x00, a length under 2), a decoder resynchronises:
// libjpeg skips to the next marker and reads on, another decoder may find its
// way elsewhere. The walk does not guess which: such a file has an unknown
// number of scans. No encoder writes one, and a decoder's one answer counts.
std::size_t jpeg_scans(const unsigned char* data, std::size_t size) {
    std::size_t scans = 0;
    std::size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF) return kJpegScansUnknown;
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) return scans;
        const unsigned char marker = data[at++];
        if (marker == 0xD9) return scans;  // end of image
        if (marker == 0x00) return kJpegScansUnknown;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0xD8) continue;
        // A file cut short ends every decoder's reading where it ends.
        if (size - at < 2) return scans;
        const std::size_t length = big_endian16(data + at);
        if (length < 2) return kJpegScansUnknown;
        if (size - at < length) return scans;
        at += length;
        if (marker != 0xDA) continue;
        ++scans;
        // Coded data: up to the next marker that is not a stuffed zero or a
        // restart marker.
        while (at + 1 < size) {
            if (data[at] == 0xFF && data[at + 1] != 0x00 && data[at + 1] != 0xFF &&
                !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))
                break;
            ++at;
        }
        if (at + 1 >= size) return scans;
    }
    return scans;
}

// Skips a chain of GIF data sub-blocks; false when it runs past the end.
bool skip_sub_blocks(const unsigned char* data, std::size_t size, std::size_t& at) {
    while (at < size) {
        const std::size_t block = data[at++];
        if (block == 0) return true;
        if (size - at < block) return false;
        at += block;
    }
    return false;
}

bool gif_size(const unsigned char* data, std::size_t size, int& width, int& height) {
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return false;
    unsigned canvas_width = little_endian16(data + 6);
    unsigned canvas_height = little_endian16(data + 8);
    std::size_t at = 13;
    if (data[10] & 0x80) at += 3u << ((data[10] & 7) + 1);  // global colour table
    // Decoders grow the canvas to hold every frame, so every frame counts.
    bool has_image = false;
    while (at < size) {
        const unsigned char block = data[at++];
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {       // extension: label, then sub-blocks
            if (at >= size) break;
            ++at;
            if (!skip_sub_blocks(data, size, at)) break;
        } else if (block == 0x2C) {  // image descriptor
            if (size - at < 9) break;
            const unsigned left = little_endian16(data + at);
            const unsigned top = little_endian16(data + at + 2);
            const unsigned frame_width = little_endian16(data + at + 4);
            const unsigned frame_height = little_endian16(data + at + 6);
            const unsigned char flags = data[at + 8];
            at += 9;
            if (frame_width == 0 || frame_height == 0) return false;
            canvas_width = std::max(canvas_width, left + frame_width);
            canvas_height = std::max(canvas_height, top + frame_height);
            has_image = true;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);  // local colour table
            if (at >= size) break;
            ++at;  // LZW minimum code size
            if (!skip_sub_blocks(data, size, at)) break;
        } else {
            return false;
        }
    }
    // A file cut short still decodes up to its last whole frame.
    if (!has_image || canvas_width == 0 || canvas_height == 0) return false;
    width = static_cast<int>(canvas_width);
    height = static_cast<int>(canvas_height);
    return true;
}

bool png_size(const unsigned char* data, std::size_t size, int& width, int& height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0) return false;
    if (big_endian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const std::uint32_t w = big_endian32(data + 16);
    const std::uint32_t h = big_endian32(data + 20);
    // The format allows at most 2^31 - 1 either way.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

PictureKind Picture_Kind_From_Header(const unsigned char* data, std::size_t size, int& width, int& height) {
    if (data == nullptr) return PictureKind::None;
    int w = 0;
    int h = 0;
    PictureKind kind = PictureKind::None;
    if (jpeg_size(data, size, w, h))
        kind = PictureKind::Jpeg;
    else if (gif_size(data, size, w, h))
        kind = PictureKind::Gif;
    else if (png_size(data, size, w, h))
        kind = PictureKind::Png;
    if (kind == PictureKind::None) return kind;
    width = w;
    height = h;
    return kind;
}

bool Picture_Size_From_Header(const unsigned char* data, std::size_t size, int& width, int& height) {
    return Picture_Kind_From_Header(data, size, width, height) != PictureKind::None;
}

std::size_t Jpeg_Scan_Count(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return 0;
    return jpeg_scans(data, size);
}

bool Picture_Within_Limits(const unsigned char* data, std::size_t size, PictureKind& kind) {
    kind = PictureKind::None;
    if (size > kMaxPictureFileBytes) return false;
    int width = 0;
    int height = 0;
    const PictureKind found = Picture_Kind_From_Header(data, size, width, height);
    if (found == PictureKind::None || !Pixels_Within_Limits(width, height)) return false;
    if (found == PictureKind::Jpeg && Jpeg_Scan_Count(data, size) > kMaxJpegScans) return false;
    kind = found;
    return true;
}

bool Picture_Within_Limits(const unsigned char* data, std::size_t size) {
    PictureKind kind;
    return Picture_Within_Limits(data, size, kind);
}

bool Pixels_Within_Limits(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxPicturePixels;
}

}  // namespace host
