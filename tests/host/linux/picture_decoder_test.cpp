// The Linux program's picture decoding with the linked-in decoders: the
// window's own art, GIFs made here with giflib's encoder (interlacing, a
// transparent colour, a frame inside a larger screen, indexes past the colour
// table), and files that must count as missing.
#include "host/linux/picture_decoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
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
        table[static_cast<std::size_t>(i)] = GifColorType{
            static_cast<GifByteType>(i), static_cast<GifByteType>(2 * i), static_cast<GifByteType>(3 * i)};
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
    if (x < layout.left || y < layout.top || x >= layout.left + layout.width ||
        y >= layout.top + layout.height)
        return 0;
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
            if (picture.argb[static_cast<std::size_t>(y * width + x)] != Expected_Pixel(layout, x, y) &&
                wrong++ < 3)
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
    return {0xFF,
            0xD8,
            0xFF,
            0xC0,
            0,
            11,
            8,
            static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(height),
            static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(width),
            1,
            1,
            0x11,
            0,
            0xFF,
            0xD9};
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
        Missing_Case{"empty", {}}, Missing_Case{"png_of_5000_by_5000", Png_Header(5000, 5000)},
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
        Missing_Case{"png_behind_a_gif_signature", Joined({'G', 'I', 'F', '8', '9', 'a', 6, 0, 5, 0, 0, 0, 0},
                                                          Read_Art("form/window.png"))},
        Missing_Case{"gif_cut_in_its_image",
                     Cut(Make_Gif({40, 40, 0, 0, 40, 40, false, 256, NO_TRANSPARENT_COLOR, false}), 0.6)},
        Missing_Case{"png_cut_in_half", Cut(Read_Art("form/window.png"), 0.5)},
        Missing_Case{"jpeg_without_its_scan", Jpeg_Header(8, 8)}),
    [](const ::testing::TestParamInfo<Missing_Case>& param_info) {
        return std::string(param_info.param.name);
    });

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

// --- Pictures that pass the header check and would still cost seconds -----------------
// Made here; the big ones at about 16 MB, as a hostile medium would hold.
// Each decode must end in well under the tens of seconds the bomb would cost
// if read through; the bound leaves room for a loaded machine.

constexpr double kQuickSeconds = 2.0;

template <typename Work>
double Seconds_For(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A JPEG marker segment.
Bytes Segment(unsigned char marker, const Bytes& payload) {
    Bytes out = {0xFF, marker};
    Put16(out, static_cast<unsigned>(payload.size() + 2));
    Append(out, payload);
    return out;
}

// Huffman-coded bits, with the 0xFF bytes stuffed and the last byte padded
// with ones.
struct Bit_Writer {
    Bytes out;
    unsigned acc = 0;
    int count = 0;
    void put(unsigned value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++count == 8) {
                out.push_back(static_cast<unsigned char>(acc));
                if (acc == 0xFF) out.push_back(0);
                acc = 0;
                count = 0;
            }
        }
    }
    Bytes bytes() {
        if (count != 0) put((1u << (8 - count)) - 1, 8 - count);
        return out;
    }
};

// A progressive grey JPEG of 1024 x 1024 pixels: every DC coefficient zero,
// then `scans` scans of the same AC band, each one run of 16,384 empty
// blocks; `gap` goes between the Huffman tables and the first scan.
Bytes Progressive_Jpeg(int scans, const Bytes& gap = {}) {
    constexpr unsigned kSide = 1024;
    constexpr unsigned kBlocks = (kSide / 8) * (kSide / 8);  // 16,384: one run
    Bytes out = {0xFF, 0xD8};
    Bytes table = {0x00};
    table.resize(65, 1);
    Append(out, Segment(0xDB, table));
    Append(out, Segment(0xC2, {8, kSide >> 8, kSide & 0xFF, kSide >> 8, kSide & 0xFF, 1, 1, 0x11, 0}));
    // One code of length 1 each: DC difference category 0; AC a run of
    // end-of-bands with 14 more bits.
    Bytes dc = {0x00, 1};
    dc.resize(17, 0);
    dc.push_back(0x00);
    Bytes ac = dc;
    ac[0] = 0x10;
    ac[17] = 0xE0;
    Append(out, Segment(0xC4, dc));
    Append(out, Segment(0xC4, ac));
    Append(out, gap);
    Append(out, Segment(0xDA, {1, 1, 0x00, 0, 0, 0}));
    Bit_Writer dc_bits;
    for (unsigned i = 0; i < kBlocks; ++i) dc_bits.put(0, 1);
    Append(out, dc_bits.bytes());
    Bit_Writer ac_bits;
    ac_bits.put(0, 1);
    ac_bits.put(0, 14);
    Bytes ac_scan = Segment(0xDA, {1, 1, 0x00, 1, 63, 0});
    Append(ac_scan, ac_bits.bytes());
    for (int i = 0; i < scans; ++i) Append(out, ac_scan);
    Append(out, {0xFF, 0xD9});
    return out;
}

// The decoder keeps its own count of scans, at the header check's limit,
// should the two ever see a file differently.
TEST(JpegScans, TheDecoderStopsAtTheScanLimit) {
    const struct {
        const char* what;
        int scans;
        bool decodes;
    } rows[] = {
        {"at the limit", static_cast<int>(host::kMaxJpegScans) - 1, true},  // and the DC scan
        {"one over", static_cast<int>(host::kMaxJpegScans), false},
        {"150 scans", 150, false},
    };
    for (const auto& r : rows) {
        const Bytes bytes = Progressive_Jpeg(r.scans);
        host::Picture picture;
        EXPECT_EQ(linux_host::Decode_Picture_As(linux_host::Picture_Kind::Jpeg, bytes.data(), bytes.size(),
                                                picture),
                  r.decodes)
            << r.what;
        if (r.decodes) {
            EXPECT_EQ(picture.width, 1024) << r.what;
            EXPECT_EQ(picture.argb.size(), 1024u * 1024u) << r.what;
        }
    }
}

// libjpeg skips a byte where a marker must start and reads every scan after
// it: such a file is refused before any decoder sees it, however few its scans.
TEST(JpegScans, AStrayByteBeforeTheScansIsRefused) {
    const Bytes few = Progressive_Jpeg(20, {0x00});
    host::Picture picture;
    ASSERT_TRUE(
        linux_host::Decode_Picture_As(linux_host::Picture_Kind::Jpeg, few.data(), few.size(), picture))
        << "libjpeg reads on past the byte";
    EXPECT_FALSE(linux_host::Decode_Picture(few.data(), few.size(), picture));
    const Bytes bomb = Progressive_Jpeg(900, {0x00});
    EXPECT_LT(
        Seconds_For([&] { EXPECT_FALSE(linux_host::Decode_Picture(bomb.data(), bomb.size(), picture)); }),
        kQuickSeconds);
    EXPECT_TRUE(picture.argb.empty());
}

Bytes Zlib(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

Bytes Png_Chunk(const char* type, const Bytes& data, bool bad_crc = false) {
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    Append(body, data);
    Append(out, body);
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    Put32(out, static_cast<std::uint32_t>(crc) ^ (bad_crc ? 1u : 0u));
    return out;
}

Bytes Png_Start(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, width);
    Put32(header, height);
    Append(header, {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    Append(out, Png_Chunk("IHDR", header));
    return out;
}

// The rows of a `side` x `side` RGBA picture, each after its filter byte:
// pixel (x, y) is red 16x, green 16y, blue 0x80, opaque.
Bytes Png_Rows(std::uint32_t side) {
    Bytes rows;
    for (std::uint32_t y = 0; y < side; ++y) {
        rows.push_back(0);
        for (std::uint32_t x = 0; x < side; ++x)
            Append(rows,
                   {static_cast<unsigned char>(16 * x), static_cast<unsigned char>(16 * y), 0x80, 0xFF});
    }
    return rows;
}

void Expect_Png_Rows(const host::Picture& picture, std::uint32_t side) {
    ASSERT_EQ(picture.width, static_cast<int>(side));
    ASSERT_EQ(picture.argb.size(), static_cast<std::size_t>(side) * side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            ASSERT_EQ(picture.argb[y * side + x],
                      0xFF000080u | ((16 * x & 0xFF) << 16) | ((16 * y & 0xFF) << 8))
                << x << "," << y;
}

// A 1 x 1 PNG with 2,000 zTXt chunks each inflating to 7.9 MB (15.6 MB in
// all); the picture's own data after them, its chunk's checksum wrong or
// right.
Bytes Png_With_Text_Bomb(bool bad_crc) {
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    Append(text, Zlib(Bytes(7'900'000, 0)));
    const Bytes chunk = Png_Chunk("zTXt", text);
    Bytes out = Png_Start(1, 1);
    out.reserve(out.size() + 2000 * chunk.size() + 64);
    for (int i = 0; i < 2000; ++i) Append(out, chunk);
    Append(out, Png_Chunk("IDAT", Zlib(Png_Rows(1)), bad_crc));
    Append(out, Png_Chunk("IEND", {}));
    return out;
}

// A 16 x 16 PNG whose compressed stream goes on after its rows with about
// 15 GB of zeros, in IDAT chunks of 64 KiB, the whole file 16 MB: a valid
// stream, its checksum right.
Bytes Png_With_Endless_Stream() {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // Raw deflate pieces, each ending at a full flush so that the zeros'
    // piece refers to nothing before it and can be repeated.
    const auto piece = [&z](const Bytes& input, int flush) {
        Bytes out(deflateBound(&z, static_cast<uLong>(input.size())) + 64);
        z.next_in = const_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(input.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const Bytes rows = Png_Rows(16);
    const Bytes zeros(1u << 20, 0);
    const Bytes head = piece(rows, Z_FULL_FLUSH);
    const Bytes tail = piece(zeros, Z_FULL_FLUSH);
    const Bytes end = piece({}, Z_FINISH);
    deflateEnd(&z);
    const std::size_t repeats = (16'000'000 - 4096) / tail.size();
    uLong adler = adler32(adler32(0, nullptr, 0), rows.data(), static_cast<uInt>(rows.size()));
    const uLong zeros_adler = adler32(adler32(0, nullptr, 0), zeros.data(), static_cast<uInt>(zeros.size()));
    Bytes stream = {0x78, 0xDA};
    Append(stream, head);
    stream.reserve(repeats * tail.size() + 4096);
    for (std::size_t i = 0; i < repeats; ++i) {
        Append(stream, tail);
        adler = adler32_combine(adler, zeros_adler, static_cast<z_off_t>(zeros.size()));
    }
    Append(stream, end);
    Put32(stream, static_cast<std::uint32_t>(adler));
    Bytes out = Png_Start(16, 16);
    for (std::size_t at = 0; at < stream.size(); at += 65536)
        Append(out, Png_Chunk("IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                            stream.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(stream.size(), at + 65536)))));
    Append(out, Png_Chunk("IEND", {}));
    return out;
}

TEST(PngBombs, TextChunksAreNotInflated) {
    for (const bool bad_crc : {true, false}) {
        SCOPED_TRACE(bad_crc ? "the picture's checksum wrong" : "the picture's checksum right");
        const Bytes bytes = Png_With_Text_Bomb(bad_crc);
        ASSERT_TRUE(host::Picture_Within_Limits(bytes.data(), bytes.size())) << "within the size limits";
        host::Picture picture;
        bool decoded = false;
        EXPECT_LT(
            Seconds_For([&] { decoded = linux_host::Decode_Picture(bytes.data(), bytes.size(), picture); }),
            kQuickSeconds);
        // The checksum follows the last row, and is not read either.
        ASSERT_TRUE(decoded);
        Expect_Png_Rows(picture, 1);
    }
}

TEST(PngBombs, ReadingStopsAtTheLastRow) {
    const Bytes bytes = Png_With_Endless_Stream();
    ASSERT_TRUE(host::Picture_Within_Limits(bytes.data(), bytes.size())) << "within the size limits";
    host::Picture picture;
    bool decoded = false;
    EXPECT_LT(Seconds_For([&] { decoded = linux_host::Decode_Picture(bytes.data(), bytes.size(), picture); }),
              kQuickSeconds);
    ASSERT_TRUE(decoded);
    Expect_Png_Rows(picture, 16);
}

// --- Ordinary PNGs read as libpng's simplified reader reads them -------------------------
// The decoder reads only what the picture needs; for every layout a file can
// have, its pixels are still the simplified reader's.

struct Png_Layout {
    const char* name;
    std::uint32_t width, height;
    int colour;  // PNG_COLOR_TYPE_*
    int depth;
    bool interlaced;
    double gamma;       // written as a gAMA chunk when not 0
    bool transparency;  // a tRNS chunk: alpha by palette entry, or one transparent colour
};

void Png_Write_To(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void Png_Flush(png_structp) {}

// Sample s of pixel (x, y) is a pattern over the depth's whole range.
Bytes Make_Png(const Png_Layout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write " << layout.name;
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Png_Write_To, Png_Flush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colour,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int entries = 1 << std::min(layout.depth, 8);
    std::vector<png_color> palette(static_cast<std::size_t>(entries));
    std::vector<png_byte> alphas(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        palette[static_cast<std::size_t>(i)] = {
            static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5)};
        alphas[static_cast<std::size_t>(i)] = static_cast<png_byte>(i * 67);
    }
    if (layout.colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), entries);
    if (layout.transparency) {
        png_color_16 colour{0, 1, 1, 1, 1};
        if (layout.colour == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alphas.data(), entries, nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (layout.gamma != 0) png_set_gAMA(png, info, layout.gamma);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t sample_bytes = layout.depth == 16 ? 2 : 1;
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_byte> image(row_bytes * layout.height);
    const unsigned top = (1u << layout.depth) - 1;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const unsigned value = (x * 7919u + y * 104729u + static_cast<unsigned>(c) * 31337u) *
                                       2654435761u % (top + 1);
                if (layout.depth >= 8) {
                    png_byte* at =
                        &image[y * row_bytes + (x * static_cast<std::size_t>(channels) + c) * sample_bytes];
                    if (sample_bytes == 2) {
                        at[0] = static_cast<png_byte>(value >> 8);
                        at[1] = static_cast<png_byte>(value);
                    } else {
                        at[0] = static_cast<png_byte>(value);
                    }
                } else {  // one channel, several pixels a byte
                    const std::size_t bit = x * static_cast<std::size_t>(layout.depth);
                    image[y * row_bytes + bit / 8] |= static_cast<png_byte>(value
                                                                            << (8 - layout.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> rows(layout.height);
    for (std::uint32_t y = 0; y < layout.height; ++y) rows[y] = &image[y * row_bytes];
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class Png_Layouts : public ::testing::TestWithParam<Png_Layout> {};

// An interlaced file is compared with the same picture not interlaced: the
// simplified reader gets 16-bit interlaced files wrong.
TEST_P(Png_Layouts, PixelsAreTheSimplifiedReaders) {
    const Bytes bytes = Make_Png(GetParam());
    ASSERT_FALSE(bytes.empty());
    Png_Layout plain = GetParam();
    plain.interlaced = false;
    const Bytes reference = Make_Png(plain);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, reference.data(), reference.size()), 0);
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(image.width) * image.height);
    ASSERT_NE(png_image_finish_read(&image, nullptr, expected.data(),
                                    static_cast<png_int_32>(image.width * 4), nullptr),
              0);
    host::Picture picture;
    ASSERT_TRUE(linux_host::Decode_Picture(bytes.data(), bytes.size(), picture));
    EXPECT_EQ(picture.width, static_cast<int>(GetParam().width));
    EXPECT_EQ(picture.height, static_cast<int>(GetParam().height));
    ASSERT_EQ(picture.argb.size(), expected.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (picture.argb[i] != expected[i] && wrong++ < 3)
            ADD_FAILURE() << "pixel " << i << " is " << std::hex << picture.argb[i] << ", not "
                          << expected[i];
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Png, Png_Layouts,
    ::testing::Values(
        Png_Layout{"rgba", 13, 11, PNG_COLOR_TYPE_RGBA, 8, false, 0, false},
        Png_Layout{"rgb", 13, 11, PNG_COLOR_TYPE_RGB, 8, false, 0, false},
        Png_Layout{"rgb_with_a_transparent_colour", 13, 11, PNG_COLOR_TYPE_RGB, 8, false, 0, true},
        Png_Layout{"grey", 13, 11, PNG_COLOR_TYPE_GRAY, 8, false, 0, false},
        Png_Layout{"grey_2_bits", 13, 11, PNG_COLOR_TYPE_GRAY, 2, false, 0, false},
        Png_Layout{"grey_alpha", 13, 11, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0, false},
        Png_Layout{"palette_4_bits_with_alphas", 13, 11, PNG_COLOR_TYPE_PALETTE, 4, false, 0, true},
        Png_Layout{"rgba_interlaced", 13, 11, PNG_COLOR_TYPE_RGBA, 8, true, 0, false},
        Png_Layout{"interlaced_one_column", 1, 9, PNG_COLOR_TYPE_RGBA, 8, true, 0, false},
        Png_Layout{"interlaced_one_row", 9, 1, PNG_COLOR_TYPE_RGB, 8, true, 0, false},
        Png_Layout{"palette_interlaced", 10, 10, PNG_COLOR_TYPE_PALETTE, 8, true, 0, true},
        Png_Layout{"rgba_16_bits", 13, 11, PNG_COLOR_TYPE_RGBA, 16, false, 0, false},
        Png_Layout{"rgb_16_bits_interlaced", 13, 11, PNG_COLOR_TYPE_RGB, 16, true, 0, false},
        Png_Layout{"rgb_16_bits", 13, 11, PNG_COLOR_TYPE_RGB, 16, false, 0, false},
        Png_Layout{"rgba_16_bits_interlaced", 13, 11, PNG_COLOR_TYPE_RGBA, 16, true, 0, false},
        Png_Layout{"rgb_linear_gamma", 13, 11, PNG_COLOR_TYPE_RGB, 8, false, 1.0, false},
        Png_Layout{"rgba_gamma_of_0_7", 13, 11, PNG_COLOR_TYPE_RGBA, 8, false, 0.7, false}),
    [](const ::testing::TestParamInfo<Png_Layout>& param_info) {
        return std::string(param_info.param.name);
    });

}  // namespace
