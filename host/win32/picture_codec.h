// Pictures decoded by the system's own codecs (GDI+ through its flat API).
//
// gdiplus.dll and shlwapi.dll are loaded by full path from the system folder
// the first time a picture is decoded, never from the launcher's folder and
// never at process start: a launcher that ends without a window (another
// copy, the marker, the installed suite) does not pay for them.
#pragma once

#include <cstddef>
#include <string>

#include "host/toolkit.h"

namespace win32_host {

class PictureCodec {
public:
    PictureCodec() = default;
    PictureCodec(const PictureCodec&) = delete;
    PictureCodec& operator=(const PictureCodec&) = delete;
    ~PictureCodec();

    // Fill picture.width, .height and .argb (0xAARRGGBB, alpha 0 where the
    // picture is transparent) in place. On failure the picture is left as it
    // was and `error` says why.
    bool decode_file(const std::string& ansi_path, host::Picture& picture, std::string& error);
    bool decode_memory(const void* bytes, std::size_t size, host::Picture& picture,
                       std::string& error);

private:
    struct Api;
    bool start(std::string& error);
    bool decode_bitmap(void* bitmap, host::Picture& picture, std::string& error);

    Api* api_ = nullptr;
    bool tried_ = false;
    std::string start_error_;
};

}  // namespace win32_host
