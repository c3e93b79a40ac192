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

static_assert(
    std::endian::native == std::endian::little,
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
// coefficients: a few kilobytes can cost minutes. The decoder stops at the
// header check's limit too, should the two ever count a file differently.
constexpr int kMaxJpegScans = static_cast<int>(host::kMaxJpegScans);

struct Jpeg_Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void Jpeg_Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Jpeg_Errors*>(info->err)->jump, 1);
}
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
    if (!Within_Limits(info.image_width, info.image_height)) Jpeg_Fail(reinterpret_cast<j_common_ptr>(&info));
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
// libpng's push reader: the whole file is handed over at once, and rows come
// back through a callback. It reads nothing the picture does not need:
//   - text, profiles and every other ancillary chunk but transparency and
//     gamma are skipped unread: a zTXt chunk of a few kilobytes inflates to
//     megabytes, and a file can hold thousands;
//   - no chunk buffer grows past kMaxPngChunkBytes;
//   - reading stops at the last row: compressed data after it (a stream of
//     zeros can inflate to gigabytes) and the chunks after it are not read.
//     The sequential reader would inflate the rest of the stream, whatever
//     its length, to find its end.
// Gamma follows the simplified reader's: a file's gamma (16-bit files
// linear, others sRGB, when they say nothing) is converted to sRGB.
// libpng reports errors by longjmp back to Decode_Png, whose frame holds no
// object with a destructor.

// Far above transparency's 256 bytes and the palette's 768, the only
// ancillary data read.
constexpr png_alloc_size_t kMaxPngChunkBytes = 64 * 1024;

enum Png_Jump { kPngFailed = 1, kPngComplete = 2 };

struct Png_Reader {
    host::Picture* picture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool interlaced = false;
    std::uint64_t rows_left = 0;  // rows of every pass still to come
};

[[noreturn]] void Png_Fail(png_structp png, png_const_charp) { png_longjmp(png, kPngFailed); }
void Png_Quiet(png_structp, png_const_charp) {}  // warnings are not printed

void Png_Header(png_structp png, png_infop info) {
    auto* reader = static_cast<Png_Reader*>(png_get_progressive_ptr(png));
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!Within_Limits(width, height)) png_longjmp(png, kPngFailed);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, depth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    // To B,G,R,A bytes: palettes, small depths and transparency expanded,
    // grey widened, 16 bits scaled, alpha 0xFF added where there is none.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Interlaced rows come pass by pass, each a sub-image placed here.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4 ||
        !Reserve(*reader->picture, width, height))
        png_longjmp(png, kPngFailed);
    reader->picture->argb.resize(static_cast<std::size_t>(width) * height);  // within the reserve
    reader->width = width;
    reader->height = height;
    reader->interlaced = interlace != PNG_INTERLACE_NONE;
    if (!reader->interlaced) {
        reader->rows_left = height;
        return;
    }
    // A pass with no column or no row is skipped by the reader.
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(width, pass) != 0) reader->rows_left += PNG_PASS_ROWS(height, pass);
}

void Png_Row(png_structp png, png_bytep row, png_uint_32 row_number, int pass) {
    auto* reader = static_cast<Png_Reader*>(png_get_progressive_ptr(png));
    if (row == nullptr || reader->rows_left == 0) return;
    const auto* words = reinterpret_cast<const std::uint32_t*>(row);
    std::uint32_t* pixels = reader->picture->argb.data();
    if (!reader->interlaced) {
        if (row_number >= reader->height) png_longjmp(png, kPngFailed);
        std::memcpy(pixels + static_cast<std::size_t>(row_number) * reader->width, words,
                    static_cast<std::size_t>(reader->width) * 4);
    } else {
        const std::uint32_t y = PNG_ROW_FROM_PASS_ROW(row_number, pass);
        if (pass < 0 || pass > 6 || y >= reader->height) png_longjmp(png, kPngFailed);
        std::uint32_t* line = pixels + static_cast<std::size_t>(y) * reader->width;
        const std::uint32_t columns = PNG_PASS_COLS(reader->width, pass);
        for (std::uint32_t i = 0; i < columns; ++i) line[PNG_COL_FROM_PASS_COL(i, pass)] = words[i];
    }
    // The last row: whatever follows is not read.
    if (--reader->rows_left == 0) png_longjmp(png, kPngComplete);
}

bool Decode_Png(const unsigned char* data, std::size_t size, host::Picture& picture) {
    Png_Reader reader{&picture};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Png_Fail, Png_Quiet);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    const int jumped = setjmp(png_jmpbuf(png));
    if (jumped != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return jumped == kPngComplete;
    }
    png_set_user_limits(png, 4096 * 4096, 4096 * 4096);  // the pixel count is checked at the header
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kColour[] = {'g', 'A', 'M', 'A', 0, 's', 'R', 'G', 'B', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kColour, 2);
    png_set_progressive_read_fn(png, &reader, Png_Header, Png_Row, nullptr);
    // The push reader keeps what it is given: nothing is written there.
    png_process_data(png, info, const_cast<png_bytep>(data), size);
    // All of the file read and rows still missing: cut short.
    png_longjmp(png, kPngFailed);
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
    const std::size_t count = left < static_cast<std::size_t>(wanted) ? left
                                                                      : static_cast<std::size_t>(wanted);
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
    const std::uint64_t height = std::max<std::uint64_t>(
        static_cast<std::uint64_t>(gif->SHeight), static_cast<std::uint64_t>(frame.Top) + frame.Height);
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
            std::uint32_t* out = picture.argb.data() + static_cast<std::size_t>(frame.Top + y) * width +
                                 frame.Left;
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
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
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
    const Picture_Kind kind = host::Picture_Within_Limits(data, size) ? Picture_Kind_Of(data, size)
                                                                      : Picture_Kind::Unknown;
    return Decode_Picture_As(kind, data, size, picture);
}

bool Decode_Picture_As(Picture_Kind kind, const unsigned char* data, std::size_t size,
                       host::Picture& picture) {
    bool decoded = false;
    if (data != nullptr) {
        switch (kind) {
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
