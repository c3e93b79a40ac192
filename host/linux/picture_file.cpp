/*
 * Reads a picture file whole through Read_Regular_File, capped at kMaxPictureFileSize, and turns
 * its status into the read flag with the bytes, or an error text.
 */
#include "host/linux/picture_file.h"

#include "host/linux/regular_file.h"

namespace linux_host {

Picture_File Read_Picture_File(const std::string& path) {
    File_Contents file = Read_Regular_File(path, kMaxPictureFileSize);
    Picture_File picture;
    switch (file.status) {
        case File_Contents::Status::Read:
            picture.read = true;
            picture.bytes = std::move(file.bytes);
            break;
        case File_Contents::Status::Missing: picture.error = "no such file"; break;
        case File_Contents::Status::Other_Start:  // nothing is required of a picture's start
        // Both refusals pass on the reader's own reason text unchanged.
        case File_Contents::Status::Refused: picture.error = file.reason; break;
    }
    return picture;
}

}  // namespace linux_host
