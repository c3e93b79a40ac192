#include "host/linux/picture_decoder.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "host/engine/picture_limits.h"

namespace linux_host {

static_assert(std::endian::native == std::endian::little,
              "the decoders are asked for B,G,R,A bytes, which are 0xAARRGGBB words only on little-endian machines");

namespace {

bool Within_Limits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= host::kMaxPicturePixels;
}

// Room for every pixel, without zero-filling what the decoder overwrites.
bool Reserve(host::Picture& picture, std::uint64_t width, std::uint64_t height) {
    try {
        picture.argb.clear();
        picture.argb.reserve(static_cast<std::size_t>(width * height));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    return true;
}

// --- JPEG ---------------------------------------------------------------------
// libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to Decode_Jpeg, whose frame holds no object with a destructor.

// A progressive JPEG may hold any number of scans, each a full pass over the
// coefficients: a few kilobytes can cost minutes. No real picture has more.
constexpr int kMaxJpegScans = 1000;

struct Jpeg_Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void Jpeg_Fail(j_common_ptr info) { std::longjmp(reinterpret_cast<Jpeg_Errors*>(info->err)->jump, 1); }
void Jpeg_Quiet(j_common_ptr) {}  // warnings are not printed

void Jpeg_Count_Scans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) Jpeg_Fail(info);
}

bool Decode_Jpeg(const unsigned char* data, std::size_t size, host::Picture& picture) {
    jpeg_decompress_struct info;
    Jpeg_Errors errors;
    jpeg_progress_mgr progress{};
    unsigned char* volatile row = nullptr;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Jpeg_Fail;
    errors.manager.output_message = Jpeg_Quiet;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = Jpeg_Count_Scans;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) Jpeg_Fail(reinterpret_cast<j_common_ptr>(&info));
    if (!Within_Limits(info.image_width, info.image_height))
        Jpeg_Fail(reinterpret_cast<j_common_ptr>(&info));
    // Straight to 0xAARRGGBB words, alpha 0xFF; grey pictures are widened.
    // CMYK is refused by jpeg_start_decompress (no conversion to it).
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (!Within_Limits(info.output_width, info.output_height) || info.output_components != 4 ||
        !Reserve(picture, info.output_width, info.output_height))
        Jpeg_Fail(reinterpret_cast<j_common_ptr>(&info));
    row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(info.output_width) * 4));
    if (row == nullptr) Jpeg_Fail(reinterpret_cast<j_common_ptr>(&info));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) Jpeg_Fail(reinterpret_cast<j_common_ptr>(&info));
        const auto* words = reinterpret_cast<const std::uint32_t*>(row);
        // Within the capacity reserved above: never allocates, never throws.
        picture.argb.insert(picture.argb.end(), words, words + info.output_width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    return true;
}

// --- PNG --------------------------------------------------------------------------
// libpng's simplified reader: it keeps its own error handling inside.

bool Decode_Png(const unsigned char* data, std::size_t size, host::Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0) return false;
    if (!Within_Limits(image.width, image.height) || !Reserve(picture, image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words, not premultiplied
    picture.argb.resize(static_cast<std::size_t>(image.width) * image.height);  // within the reserve
    if (png_image_finish_read(&image, nullptr, picture.argb.data(), static_cast<png_int_32>(image.width * 4),
                              nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// --- GIF ----------------------------------------------------------------------------
// The first image only: the window's art is still, and an animation's later
// frames would cost memory and time for nothing.

struct Gif_Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

int Gif_Read(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Gif_Source*>(gif->UserData);
    if (wanted <= 0) return 0;
    const std::size_t left = source->size - source->at;
    const std::size_t count = left < static_cast<std::size_t>(wanted) ? left : static_cast<std::size_t>(wanted);
    std::memcpy(into, source->data + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

struct Gif_File {
    GifFileType* gif = nullptr;
    ~Gif_File() {
        if (gif != nullptr) DGifCloseFile(gif, nullptr);
    }
};

bool Decode_Gif_Image(GifFileType* gif, int transparent, host::Picture& picture) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        return false;
    // The canvas is the logical screen, grown to hold the frame.
    const std::uint64_t width = std::max<std::uint64_t>(static_cast<std::uint64_t>(gif->SWidth),
                                                        static_cast<std::uint64_t>(frame.Left) + frame.Width);
    const std::uint64_t height = std::max<std::uint64_t>(static_cast<std::uint64_t>(gif->SHeight),
                                                         static_cast<std::uint64_t>(frame.Top) + frame.Height);
    if (!Within_Limits(width, height) || !Reserve(picture, width, height)) return false;
    // Outside the frame the canvas is transparent.
    picture.argb.assign(static_cast<std::size_t>(width * height), 0u);
    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        // An index past the colour table, like the transparent one, has alpha 0.
        if (i >= colours->ColorCount || i == transparent) {
            palette[i] = 0;
            continue;
        }
        const GifColorType& c = colours->Colors[i];
        palette[i] = 0xFF000000u | (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
    GifPixelType* line = static_cast<GifPixelType*>(std::malloc(static_cast<std::size_t>(frame.Width)));
    if (line == nullptr) return false;
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    bool complete = true;
    for (int pass = 0; pass < passes && complete; ++pass) {
        const int start = frame.Interlace ? kStart[pass] : 0;
        const int step = frame.Interlace ? kStep[pass] : 1;
        for (int y = start; y < frame.Height; y += step) {
            if (DGifGetLine(gif, line, frame.Width) == GIF_ERROR) {
                complete = false;
                break;
            }
            std::uint32_t* out = picture.argb.data() + static_cast<std::size_t>(frame.Top + y) * width + frame.Left;
            for (int x = 0; x < frame.Width; ++x) out[x] = palette[line[x]];
        }
    }
    std::free(line);
    return complete;
}

bool Decode_Gif(const unsigned char* data, std::size_t size, host::Picture& picture) {
    Gif_Source source{data, size, 0};
    Gif_File file;
    int error = 0;
    file.gif = DGifOpen(&source, Gif_Read, &error);
    if (file.gif == nullptr) return false;
    // The transparent colour is named by the graphic control extension
    // that comes before the image.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(file.gif, &record) == GIF_ERROR) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) return Decode_Gif_Image(file.gif, transparent, picture);
        if (record == TERMINATE_RECORD_TYPE) return false;  // no image at all
        if (record != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file.gif, &code, &block) == GIF_ERROR) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
        }
        while (block != nullptr)
            if (DGifGetExtensionNext(file.gif, &block) == GIF_ERROR) return false;
    }
}

}  // namespace

Picture_Kind Picture_Kind_Of(const unsigned char* data, std::size_t size) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr) return Picture_Kind::Unknown;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return Picture_Kind::Jpeg;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return Picture_Kind::Gif;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return Picture_Kind::Png;
    return Picture_Kind::Unknown;
}

bool Decode_Picture(const unsigned char* data, std::size_t size, host::Picture& picture) {
    bool decoded = false;
    if (host::Picture_Within_Limits(data, size)) {
        switch (Picture_Kind_Of(data, size)) {
            case Picture_Kind::Jpeg: decoded = Decode_Jpeg(data, size, picture); break;
            case Picture_Kind::Png: decoded = Decode_Png(data, size, picture); break;
            case Picture_Kind::Gif: decoded = Decode_Gif(data, size, picture); break;
            case Picture_Kind::Unknown: break;
        }
    }
    if (!decoded) {
        picture.width = 0;
        picture.height = 0;
        std::vector<std::uint32_t>().swap(picture.argb);
    }
    return decoded;
}

}  // namespace linux_host
