// The Linux byte table generated from art/catalog.txt holds, under each name
// and NAME_2x, a picture whose own header gives the catalog's size (twice it
// for _2x); names the catalog does not list give nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "art/art_catalog.h"
#include "art/embedded_art.h"

namespace {

using Size = std::pair<int, int>;

int big_endian(const unsigned char* p, int bytes) {
    int value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// Width and height from a PNG, GIF or JPEG header; nothing for anything else.
std::optional<Size> picture_size(art::Bytes bytes) {
    const unsigned char* d = bytes.data;
    const std::size_t n = bytes.size;
    if (n >= 24 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        return Size{big_endian(d + 16, 4), big_endian(d + 20, 4)};
    if (n >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F')
        return Size{d[6] | (d[7] << 8), d[8] | (d[9] << 8)};
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        std::size_t pos = 2;
        while (pos + 9 < n && d[pos] == 0xFF) {
            const unsigned char marker = d[pos + 1];
            if (marker >= 0xC0 && marker <= 0xC2)
                return Size{big_endian(d + pos + 7, 2), big_endian(d + pos + 5, 2)};
            pos += 2 + static_cast<std::size_t>(big_endian(d + pos + 2, 2));
        }
    }
    return std::nullopt;
}

std::optional<Size> embedded_size(const std::string& key) { return picture_size(art::Embedded(key)); }

TEST(EmbeddedArt, EachScaledPictureHasItsSizeAt1xAndTwiceAt2x) {
    for (const art::Art& picture : art::kScaledArt) {
        SCOPED_TRACE(picture.name);
        EXPECT_EQ(embedded_size(picture.name), (Size{picture.width, picture.height}));
        EXPECT_EQ(embedded_size(std::string(picture.name) + art::kSuffix2x),
                  (Size{2 * picture.width, 2 * picture.height}));
    }
}

TEST(EmbeddedArt, SingleSizePicturesHaveNo2xTwin) {
    for (const art::Art& picture : art::kSingleSizeArt) {
        SCOPED_TRACE(picture.name);
        EXPECT_EQ(embedded_size(picture.name), (Size{picture.width, picture.height}));
        EXPECT_EQ(art::Embedded(std::string(picture.name) + art::kSuffix2x).data, nullptr);
    }
}

TEST(EmbeddedArt, WindowIconComesIn16_32_48And256) {
    for (const art::Art& icon :
         {art::kWindowIcon16, art::kWindowIcon, art::kWindowIcon48, art::kWindowIcon256})
        EXPECT_EQ(embedded_size(icon.name), (Size{icon.width, icon.width})) << icon.name;
    EXPECT_EQ(art::kWindowIcon16.width, 16);
    EXPECT_EQ(art::kWindowIcon.width, 32);
    EXPECT_EQ(art::kWindowIcon48.width, 48);
    EXPECT_EQ(art::kWindowIcon256.width, 256);
}

TEST(EmbeddedArt, UnknownNamesAndOtherScalesGiveNothing) {
    for (const char* key : {"", "Background", "background_3x", "background_2x ", "Lumar/Btn11", "_2x"}) {
        const art::Bytes bytes = art::Embedded(key);
        EXPECT_EQ(bytes.data, nullptr) << key;
        EXPECT_EQ(bytes.size, 0u) << key;
    }
}

}  // namespace
