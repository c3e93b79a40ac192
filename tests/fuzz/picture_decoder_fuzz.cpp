// Pictures from a hostile medium through the Linux program's decoders: no
// read or write out of bounds, no leak, and a decoded picture is exactly as
// large as its pixels, within the limits, and no larger than its header said;
// a refused one is empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/engine/picture_limits.h"
#include "host/linux/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Picture picture;
    const bool decoded = linux_host::Decode_Picture(data, size, picture);
    if (!decoded) {
        if (picture.width != 0 || picture.height != 0 || !picture.argb.empty()) std::abort();
        return 0;
    }
    int width = 0;
    int height = 0;
    if (!host::Picture_Size_From_Header(data, size, width, height)) std::abort();
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) *
                                 static_cast<std::uint64_t>(picture.height);
    if (picture.width <= 0 || picture.height <= 0 || pixels > host::kMaxPicturePixels ||
        picture.argb.size() != pixels || picture.width > width || picture.height > height)
        std::abort();
    // Every pixel was written: touching them all lets the sanitizers see it.
    std::uint32_t all = 0;
    for (std::uint32_t p : picture.argb) all |= p;
    return static_cast<int>(all & 0);
}
