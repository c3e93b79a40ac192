// The Linux program's picture decoding with the linked-in decoders: the
// window's own art, GIFs made here with giflib's encoder (interlacing, a
// transparent colour, a frame inside a larger screen, indexes past the colour
// table), and files that must count as missing.
#include "host/linux/picture_decoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/engine/picture_limits.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Read_Art(const std::string& name) {
    std::ifstream file(std::string(LAUNCHER_ART_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::size_t Count_Alpha(const host::Picture& picture, std::uint32_t alpha) {
    return static_cast<std::size_t>(std::count_if(picture.argb.begin(), picture.argb.end(),
                                                  [&](std::uint32_t p) { return (p >> 24) == alpha; }));
}

struct Art_Case {
    const char* file;
    int width;
    int height;
    bool has_transparent;  // some pixels have alpha 0
};

class Window_Art : public ::testing::TestWithParam<Art_Case> {};

TEST_P(Window_Art, DecodesAtItsHeaderSizeWithItsTransparency) {
    const Art_Case& c = GetParam();
    const Bytes bytes = Read_Art(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    host::Picture picture;
    ASSERT_TRUE(linux_host::Decode_Picture(bytes.data(), bytes.size(), picture)) << c.file;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    ASSERT_EQ(picture.argb.size(), static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    EXPECT_GT(Count_Alpha(picture, 0xFF), 0u) << "no opaque pixel";
    EXPECT_EQ(Count_Alpha(picture, 0) > 0, c.has_transparent);
}

INSTANTIATE_TEST_SUITE_P(Art, Window_Art,
                         ::testing::Values(Art_Case{"form/background.jpg", 740, 357, false},
                                           Art_Case{"form/background_2x.jpg", 1480, 714, false},
                                           Art_Case{"form/exit.jpg", 109, 56, false},
                                           Art_Case{"form/download_normal.gif", 160, 34, true},
                                           Art_Case{"form/download_highlight_2x.gif", 320, 68, true},
                                           Art_Case{"form/window.png", 32, 32, true},
                                           Art_Case{"form/hand.png", 32, 32, true}));

// A JPEG has no transparency: every pixel comes out with alpha 0xFF.
TEST(WindowArt, JpegIsOpaqueEverywhere) {
    const Bytes bytes = Read_Art("form/background.jpg");
    host::Picture picture;
    ASSERT_TRUE(linux_host::Decode_Picture(bytes.data(), bytes.size(), picture));
    EXPECT_EQ(Count_Alpha(picture, 0xFF), picture.argb.size());
}

// --- GIFs made with giflib's encoder -------------------------------------------------

struct Gif_Layout {
    int screen_width, screen_height;
    int left, top, width, height;
    bool interlace;
    int colours;      // entries in the colour table (a power of two)
    int transparent;  // index, or NO_TRANSPARENT_COLOR
    bool local_map;   // the frame's own table instead of the screen's
    int kept = 0;     // when set, the screen's table is cut to this many entries after encoding
};

int Write_To(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Pixel (x, y) of the frame is index (y + x) % 256 (masked by the encoder to
// the table's size); colour i is (i, 2i, 3i).
Bytes Make_Gif(const Gif_Layout& layout) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Write_To, &error);
    EXPECT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> table(static_cast<std::size_t>(layout.colours));
    for (int i = 0; i < layout.colours; ++i)
        table[static_cast<std::size_t>(i)] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(2 * i),
                                                          static_cast<GifByteType>(3 * i)};
    ColorMapObject* map = GifMakeMapObject(layout.colours, table.data());
    EGifPutScreenDesc(gif, layout.screen_width, layout.screen_height, 8, 0, layout.local_map ? nullptr : map);
    if (layout.transparent != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.TransparentColor = layout.transparent;
        GifByteType block[4];
        const std::size_t length = EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
    }
    EGifPutImageDesc(gif, layout.left, layout.top, layout.width, layout.height, layout.interlace,
                     layout.local_map ? map : nullptr);
    std::vector<int> order;
    if (layout.interlace) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < layout.height; y += step) order.push_back(y);
    } else {
        for (int y = 0; y < layout.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(layout.width));
    for (int y : order) {
        for (int x = 0; x < layout.width; ++x)
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((y + x) % 256);
        EGifPutLine(gif, line.data(), layout.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    if (layout.kept > 0 && !layout.local_map) {
        // The screen descriptor's size field says 2^(n+1) entries; the
        // entries past `kept` are taken out, the image keeps its indexes.
        int n = 0;
        while ((2 << n) < layout.kept) ++n;
        out[10] = static_cast<unsigned char>((out[10] & ~7) | n);
        out.erase(out.begin() + 13 + 3 * layout.kept, out.begin() + 13 + 3 * layout.colours);
    }
    return out;
}

std::uint32_t Expected_Pixel(const Gif_Layout& layout, int x, int y) {
    if (x < layout.left || y < layout.top || x >= layout.left + layout.width || y >= layout.top + layout.height) return 0;
    // The encoder keeps the bits its table size allows.
    const int index = ((y - layout.top) + (x - layout.left)) % 256 & (layout.colours - 1);
    if (index == layout.transparent || index >= (layout.kept > 0 ? layout.kept : layout.colours)) return 0;
    return 0xFF000000u | (static_cast<std::uint32_t>(index) << 16) |
           (static_cast<std::uint32_t>(2 * index & 0xFF) << 8) | static_cast<std::uint32_t>(3 * index & 0xFF);
}

struct Gif_Case {
    const char* name;
    Gif_Layout layout;
};

class Made_Gif : public ::testing::TestWithParam<Gif_Case> {};

TEST_P(Made_Gif, EveryPixelIsWhereAndWhatItShouldBe) {
    const Gif_Layout& layout = GetParam().layout;
    const Bytes bytes = Make_Gif(layout);
    host::Picture picture;
    ASSERT_TRUE(linux_host::Decode_Picture(bytes.data(), bytes.size(), picture));
    const int width = std::max(layout.screen_width, layout.left + layout.width);
    const int height = std::max(layout.screen_height, layout.top + layout.height);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (picture.argb[static_cast<std::size_t>(y * width + x)] != Expected_Pixel(layout, x, y) && wrong++ < 3)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex
                              << picture.argb[static_cast<std::size_t>(y * width + x)] << ", expected "
                              << Expected_Pixel(layout, x, y);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Gif, Made_Gif,
    ::testing::Values(
        Gif_Case{"plain", {6, 5, 0, 0, 6, 5, false, 256, NO_TRANSPARENT_COLOR, false}},
        // Rows arrive in four passes; 19 rows exercise every pass's end.
        Gif_Case{"interlaced", {7, 19, 0, 0, 7, 19, true, 256, NO_TRANSPARENT_COLOR, false}},
        Gif_Case{"transparent_colour", {8, 8, 0, 0, 8, 8, false, 256, 3, false}},
        Gif_Case{"interlaced_transparent_local_table", {5, 11, 0, 0, 5, 11, true, 256, 0, true}},
        // The frame inside a larger screen: around it, transparent.
        Gif_Case{"frame_inside_screen", {12, 9, 3, 2, 4, 5, false, 256, NO_TRANSPARENT_COLOR, false}},
        // The frame past the screen's edge: the canvas grows to hold it.
        Gif_Case{"frame_past_screen", {4, 4, 2, 1, 6, 6, false, 256, NO_TRANSPARENT_COLOR, false}},
        // Indexes up to 7 with a table of 4 entries: those past the table
        // are transparent, and the table is never read past its end.
        Gif_Case{"indexes_past_the_table", {6, 4, 0, 0, 6, 4, false, 8, NO_TRANSPARENT_COLOR, false, 4}}),
    [](const ::testing::TestParamInfo<Gif_Case>& param_info) { return std::string(param_info.param.name); });

// --- Files that count as missing ------------------------------------------------------

Bytes Png_Header(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<unsigned char>(v >> shift));
    const Bytes rest = {8, 6, 0, 0, 0, 0, 0, 0, 0};  // depth, RGBA, methods, CRC
    png.insert(png.end(), rest.begin(), rest.end());
    return png;
}

Bytes Jpeg_Header(unsigned width, unsigned height) {
    return {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(height), static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(width), 1, 1, 0x11, 0, 0xFF, 0xD9};
}

Bytes Cut(Bytes bytes, double keep) {
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
    return bytes;
}

Bytes Joined(Bytes head, const Bytes& rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

struct Missing_Case {
    const char* name;
    Bytes bytes;
};

class Missing_Picture : public ::testing::TestWithParam<Missing_Case> {};

TEST_P(Missing_Picture, DecodesToNothing) {
    const Bytes& bytes = GetParam().bytes;
    host::Picture picture;
    picture.width = 3;  // what an earlier use left must not survive
    picture.height = 3;
    picture.argb.assign(9, 0xFFFFFFFFu);
    EXPECT_FALSE(linux_host::Decode_Picture(bytes.data(), bytes.size(), picture));
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
    EXPECT_TRUE(picture.argb.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refused, Missing_Picture,
    ::testing::Values(
        Missing_Case{"empty", {}},
        Missing_Case{"png_of_5000_by_5000", Png_Header(5000, 5000)},
        Missing_Case{"jpeg_of_4097_by_4096", Jpeg_Header(4097, 4096)},
        // A real GIF behind a PNG signature: decoded as PNG only, which fails.
        Missing_Case{"gif_behind_a_png_signature",
                     [] {
                         Bytes gif = Make_Gif({6, 5, 0, 0, 6, 5, false, 256, NO_TRANSPARENT_COLOR, false});
                         Bytes out = Png_Header(6, 5);
                         out.insert(out.end(), gif.begin(), gif.end());
                         return out;
                     }()},
        // A PNG's bytes behind a GIF signature and screen: decoded as GIF only.
        Missing_Case{"png_behind_a_gif_signature",
                     Joined({'G', 'I', 'F', '8', '9', 'a', 6, 0, 5, 0, 0, 0, 0}, Read_Art("form/window.png"))},
        Missing_Case{"gif_cut_in_its_image", Cut(Make_Gif({40, 40, 0, 0, 40, 40, false, 256, NO_TRANSPARENT_COLOR,
                                                           false}),
                                                 0.6)},
        Missing_Case{"png_cut_in_half", Cut(Read_Art("form/window.png"), 0.5)},
        Missing_Case{"jpeg_without_its_scan", Jpeg_Header(8, 8)}),
    [](const ::testing::TestParamInfo<Missing_Case>& param_info) { return std::string(param_info.param.name); });

// --- The kind comes from the signature alone ------------------------------------------

TEST(PictureKind, FromTheSignature) {
    const struct {
        Bytes bytes;
        linux_host::Picture_Kind kind;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF}, linux_host::Picture_Kind::Jpeg},
        {{'G', 'I', 'F', '8', '7', 'a'}, linux_host::Picture_Kind::Gif},
        {{'G', 'I', 'F', '8', '9', 'a'}, linux_host::Picture_Kind::Gif},
        {{'G', 'I', 'F', '8', '8', 'a'}, linux_host::Picture_Kind::Unknown},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, linux_host::Picture_Kind::Png},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, linux_host::Picture_Kind::Unknown},
        {{'B', 'M', 0, 0}, linux_host::Picture_Kind::Unknown},
        {{0xFF}, linux_host::Picture_Kind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linux_host::Picture_Kind_Of(c.bytes.data(), c.bytes.size()), c.kind) << c.bytes.size();
}

}  // namespace
