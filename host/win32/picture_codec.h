// Pictures decoded by OLE's picture loader (oleaut32's OleLoadPicture), which
// reads JPEG and GIF on every Windows from 2000 on. GDI+ is not used: on XP,
// Vista and 7 it is a side-by-side assembly that the system folder may lack.
//
// ole32.dll and oleaut32.dll are loaded by full path from the system folder
// the first time a picture is decoded, never from the launcher's folder and
// never at process start: a launcher that ends without a window (another
// copy, the marker, the installed suite) does not pay for them. Every
// picture is measured from its header first and refused beyond
// host/engine/picture_limits.h.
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
    // was and `error` says why. decode_file reads only a regular file.
    bool decode_file(const std::string& ansi_path, host::Picture& picture, std::string& error);
    bool decode_memory(const void* bytes, std::size_t size, host::Picture& picture, std::string& error);

private:
    bool start(std::string& error);

    bool tried_ = false;
    bool started_ = false;
    bool uninitialize_ = false;  // this codec's CoInitialize took effect
    std::string start_error_;
};

}  // namespace win32_host
