// The header sizes and limits that keep a hostile medium picture away from
// the decoders.
#include "host/engine/picture_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Joins the parts in the order given into one buffer.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Big-endian, as JPEG and PNG store numbers: be16(740) gives 0x02, 0xE4; le16 gives the same two
// bytes in the reverse order, as GIF stores them.
Bytes be16(unsigned v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }
Bytes le16(unsigned v) { return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)}; }
Bytes be32(std::uint32_t v) {
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// SOI, an APP0 segment, DQT-like filler, then a frame header of the marker given.
Bytes jpeg(unsigned width, unsigned height, unsigned char sof = 0xC0) {
    // Each segment length counts its own two bytes: APP0 is 2 + 14 = 16, the frame header 2 + 1 +
    // 2 + 2 + 1 + 3 = 11 and the scan header 8. The frame header stores height before width, and
    // the whole picture is 52 bytes, so cut(…, 30) ends inside the frame header's length and
    // cut(…, 8) leaves APP0 claiming more bytes than remain.
    return cat({{0xFF, 0xD8},
                {0xFF, 0xE0},
                be16(16),
                Bytes(14, 'j'),
                {0xFF, 0xFF, 0xDB},
                be16(4),
                {0, 0},  // fill byte before the marker
                {0xFF, sof},
                be16(11),
                {8},
                be16(height),
                be16(width),
                {1, 1, 0x11, 0},
                {0xFF, 0xDA},
                be16(8),
                Bytes(6, 0),
                {0xFF, 0xD9}});
}

// Fifteen bytes: separator, left, top, width and height in little-endian, flags with no local
// colour table, code size 2, one two-byte data block and the block terminator.
Bytes gif_frame(unsigned left, unsigned top, unsigned width, unsigned height) {
    return cat(
        {{0x2C}, le16(left), le16(top), le16(width), le16(height), {0x00}, {0x02, 0x02, 0x4C, 0x01, 0x00}});
}
// The header comes to 27 bytes: signature, screen size, flags with a two-entry global table, the
// table itself and a graphic control extension; then the frames and the 0x3B trailer.
Bytes gif(unsigned width, unsigned height, std::initializer_list<Bytes> frames) {
    Bytes all = cat({{'G', 'I', 'F', '8', '9', 'a'},
                     le16(width),
                     le16(height),
                     {0x80, 0, 0},
                     Bytes(6, 0),                                // two-entry global colour table
                     {0x21, 0xF9, 0x04, 0x01, 0, 0, 0, 0x00}});  // graphic control
    for (const Bytes& f : frames) all = cat({all, f});
    return cat({all, {0x3B}});
}

// The IHDR chunk's length is 13 and its CRC is left as zero; png_ihdr expects the size to be read
// even so.
Bytes png(std::uint32_t width, std::uint32_t height) {
    return cat({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                be32(13),
                {'I', 'H', 'D', 'R'},
                be32(width),
                be32(height),
                {8, 6, 0, 0, 0},
                be32(0)});
}

struct SizeCase {
    std::string name;
    Bytes data;
    bool known;
    int width;
    int height;
};

class PictureHeader : public testing::TestWithParam<SizeCase> {};

TEST_P(PictureHeader, GivesTheSizeOrRefuses) {
    const SizeCase& c = GetParam();
    // Both outputs start at -1, so a refusal that still wrote them would show up as a changed
    // value.
    int width = -1;
    int height = -1;
    EXPECT_EQ(host::Picture_Size_From_Header(c.data.data(), c.data.size(), width, height), c.known);
    if (c.known) {
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    } else {
        EXPECT_EQ(width, -1) << "a refused header leaves the outputs alone";
    }
}

// Keeps only the first n bytes.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// Each row's name becomes the test's name. In gif_frame_past_screen the size is the furthest a
// frame reaches: 65000 + 500 = 65500 wide and 5 + 60000 = 60005 high. png_width_over_format is
// refused because a PNG dimension may not exceed 2^31 - 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureHeader,
    testing::Values(
        SizeCase{"jpeg_baseline", jpeg(740, 357), true, 740, 357},
        SizeCase{"jpeg_progressive", jpeg(160, 34, 0xC2), true, 160, 34},
        SizeCase{"jpeg_arithmetic_lossless", jpeg(3, 5, 0xCF), true, 3, 5},
        SizeCase{"jpeg_30000_square", jpeg(30000, 30000), true, 30000, 30000},
        SizeCase{"jpeg_height_from_dnl", jpeg(740, 0), false, 0, 0},
        SizeCase{"jpeg_dht_is_no_frame", jpeg(740, 357, 0xC4), false, 0, 0},
        SizeCase{"jpeg_cut_inside_frame", cut(jpeg(740, 357), 30), false, 0, 0},
        SizeCase{"jpeg_segment_length_past_end", cut(jpeg(740, 357), 8), false, 0, 0},
        SizeCase{"jpeg_soi_only", {0xFF, 0xD8, 0xFF, 0xD9}, false, 0, 0},
        SizeCase{"gif_screen", gif(160, 34, {gif_frame(0, 0, 160, 34)}), true, 160, 34},
        SizeCase{"gif_frame_past_screen",
                 gif(10, 10, {gif_frame(0, 0, 10, 10), gif_frame(65000, 5, 500, 60000)}), true, 65500, 60005},
        SizeCase{"gif_without_image", gif(160, 34, {}), false, 0, 0},
        SizeCase{"gif_zero_frame", gif(160, 34, {gif_frame(0, 0, 0, 34)}), false, 0, 0},
        SizeCase{"gif_cut_after_first_frame", cut(gif(8, 8, {gif_frame(0, 0, 8, 8)}), 43), true, 8, 8},
        SizeCase{"png_ihdr", png(1, 2), true, 1, 2},
        SizeCase{"png_width_over_format", png(0x80000000u, 1), false, 0, 0},
        SizeCase{"png_zero", png(0, 5), false, 0, 0},
        SizeCase{"bitmap_is_unknown", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        SizeCase{"empty", {}, false, 0, 0}),
    [](const testing::TestParamInfo<SizeCase>& row) { return row.param.name; });

// The header reader accepts 30000 x 30000, but the limits refuse it. For pixel count, 4096 x 4096
// = 16,777,216 is allowed, while one more row of 4096 goes over. The GIF frame at 60000,60000
// makes the picture 60100 x 60100, which is far over the limit.
TEST(PictureLimits, RefusesOversizeFilesAndPixelCounts) {
    struct Row {
        const char* what;
        Bytes data;
        bool within;
    } rows[] = {
        {"the poster", jpeg(740, 357), true},
        {"exactly the pixel limit", png(4096, 4096), true},
        {"one row over the pixel limit", png(4096, 4097), false},
        {"a header claiming 30000 x 30000", jpeg(30000, 30000), false},
        {"a GIF frame far past its screen", gif(10, 10, {gif_frame(60000, 60000, 100, 100)}), false},
        {"garbage", Bytes(64, 0xAB), false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(host::Picture_Within_Limits(r.data.data(), r.data.size()), r.within) << r.what;

    // A valid header padded with zeros to exactly kMaxPictureFileBytes shows that the cap is
    // inclusive.
    Bytes big = jpeg(16, 16);
    big.resize(host::kMaxPictureFileBytes, 0);
    EXPECT_TRUE(host::Picture_Within_Limits(big.data(), big.size())) << "at the file size cap";
    big.push_back(0);
    EXPECT_FALSE(host::Picture_Within_Limits(big.data(), big.size())) << "one byte over the cap";
    // A null pointer with length zero is refused.
    EXPECT_FALSE(host::Picture_Within_Limits(nullptr, 0));
}

// A progressive 4096 x 4096 JPEG with `scans` scans, each followed by coded
// data holding a stuffed 0xFF, a restart marker and fill bytes, none of
// which start a segment; then whatever comes after the end of the image.
// `before_scans` goes between the Huffman table and the first scan.
Bytes progressive(std::size_t scans, const Bytes& after_end = {}, const Bytes& before_scans = {}) {
    // The DHT segment is 2 + 1 + 16 counts + 1 symbol = 20 bytes long, and with the frame header
    // this gives 37 bytes before before_scans.
    Bytes all = cat({{0xFF, 0xD8},
                     {0xFF, 0xC2},
                     be16(11),
                     {8},
                     be16(4096),
                     be16(4096),
                     {1, 1, 0x11, 0},
                     {0xFF, 0xC4},
                     be16(20),
                     {0x10},
                     {1},
                     Bytes(15, 0),
                     {0xE0},
                     before_scans});
    // Each scan is 21 bytes: a 10-byte header, then coded data holding a stuffed 0xFF 0x00,
    // restart marker 0xD3, a fill 0xFF before restart marker 0xD4, and plain bytes.
    const Bytes scan = cat({{0xFF, 0xDA},
                            be16(8),
                            {1, 1, 0, 1, 63, 0},
                            {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0xD4, 0x78}});
    for (std::size_t i = 0; i < scans; ++i) all = cat({all, scan});
    return cat({all, {0xFF, 0xD9}, after_end});
}

TEST(PictureLimits, CountsTheScansOfAJpegAndRefusesAScanBomb) {
    // Scan headers placed after the end-of-image marker must not be counted: the row using them
    // expects 3 scans.
    const Bytes sos_after_end = cat({{0xFF, 0xDA}, be16(8), Bytes(6, 0)});
    Bytes many_after_end;
    for (int i = 0; i < 200; ++i) many_after_end = cat({many_after_end, sos_after_end});
    struct Row {
        const char* what;
        Bytes data;
        std::size_t scans;
        bool within;
    } rows[] = {
        {"a baseline picture", jpeg(740, 357), 1, true},
        {"a progressive one of ten scans", progressive(10), 10, true},
        {"exactly the scan limit", progressive(host::kMaxJpegScans), host::kMaxJpegScans, true},
        {"one scan over the limit", progressive(host::kMaxJpegScans + 1), host::kMaxJpegScans + 1, false},
        {"a scan bomb of 20,000 scans", progressive(20000), 20000, false},
        {"scans after the end of the image are no scans", progressive(3, many_after_end), 3, true},
        {"cut inside the coded data of the 150th scan", cut(progressive(200), 41 + 150 * 21 - 5), 150, false},
        {"zero bytes after the end of the image", progressive(3, Bytes(64, 0)), 3, true},
        // A decoder skips what stands where a marker must and reads the
        // scans after it, so the walk cannot stop counting there.
        {"a zero byte between the Huffman table and 1,100 scans", progressive(1100, {}, {0x00}),
         host::kJpegScansUnknown, false},
        {"a zero byte before a single scan", progressive(1, {}, {0x00}), host::kJpegScansUnknown, false},
        {"a stuffed 0xFF 0x00 where a marker must be", progressive(1100, {}, {0xFF, 0x00}),
         host::kJpegScansUnknown, false},
        {"a comment of length 0", progressive(1100, {}, {0xFF, 0xFE, 0x00, 0x00}), host::kJpegScansUnknown,
         false},
        {"a restart marker, then a byte", progressive(1100, {}, {0xFF, 0xD0, 0x7F}), host::kJpegScansUnknown,
         false},
        {"no JPEG", png(8, 8), 0, true},
    };
    // The 150th-scan row works out as 37 + 150 × 21 = 3187 bytes for the complete scans, so the
    // cut at 41 + 3150 - 5 = 3186 drops the last coded byte of the 150th scan. That scan is still
    // counted, and the file is refused. Junk where a marker must stand gives kJpegScansUnknown,
    // which is refused even for a single scan. A non-JPEG counts 0 scans.
    for (const Row& r : rows) {
        EXPECT_EQ(host::Jpeg_Scan_Count(r.data.data(), r.data.size()), r.scans) << r.what;
        EXPECT_EQ(host::Picture_Within_Limits(r.data.data(), r.data.size()), r.within) << r.what;
    }
}

TEST(PictureLimits, SaysWhichFormatTheHeaderIs) {
    struct Row {
        const char* what;
        Bytes data;
        host::PictureKind kind;
    } rows[] = {
        {"JPEG", jpeg(740, 357), host::PictureKind::Jpeg},
        {"GIF", gif(160, 34, {gif_frame(0, 0, 160, 34)}), host::PictureKind::Gif},
        {"PNG", png(1, 2), host::PictureKind::Png},
        // A JPEG header with something else after it is still a JPEG, and is
        // decoded as nothing else; bare text where a segment must start
        // leaves its scans uncounted, and the file is refused.
        {"a JPEG header before an SVG in a comment",
         cat({{0xFF, 0xD8, 0xFF, 0xC0},
              be16(11),
              {8},
              be16(257),
              be16(257),
              {1, 1, 0x11, 0},
              {0xFF, 0xFE},
              be16(7),
              Bytes{'<', 's', 'v', 'g', '>'}}),
         host::PictureKind::Jpeg},
        {"a JPEG header before a bare SVG",
         cat({{0xFF, 0xD8, 0xFF, 0xC0},
              be16(11),
              {8},
              be16(257),
              be16(257),
              {1, 1, 0x11, 0},
              Bytes{'<', 's', 'v', 'g', '>'}}),
         host::PictureKind::None},
        {"over the pixel limit", jpeg(30000, 30000), host::PictureKind::None},
        {"garbage", Bytes(64, 0xAB), host::PictureKind::None},
    };
    for (const Row& r : rows) {
        // kind starts as Png, so a row that expects None proves the call overwrote it.
        host::PictureKind kind = host::PictureKind::Png;
        const bool within = host::Picture_Within_Limits(r.data.data(), r.data.size(), kind);
        EXPECT_EQ(kind, r.kind) << r.what;
        // A file passes the limits exactly when a format is reported.
        EXPECT_EQ(within, r.kind != host::PictureKind::None) << r.what;
    }
}

}  // namespace
