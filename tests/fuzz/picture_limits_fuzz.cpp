// Picture headers from a hostile medium: the size reader never reads past
// the data, and what it accepts is a real size within the limits it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/engine/picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int width = 0;
    int height = 0;
    const bool known = host::Picture_Size_From_Header(data, size, width, height);
    if (known && (width <= 0 || height <= 0)) std::abort();
    const bool within = host::Picture_Within_Limits(data, size);
    if (within && (!known || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
                                 host::kMaxPicturePixels))
        std::abort();
    // What it accepts as a JPEG has no more scans than the limit.
    host::PictureKind kind;
    if (host::Picture_Within_Limits(data, size, kind) != within ||
        (kind == host::PictureKind::Jpeg && host::Jpeg_Scan_Count(data, size) > host::kMaxJpegScans))
        std::abort();
    return 0;
}
