#include "host/win32/marker_file.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win32_host {

namespace {

// Removes the name itself: DeleteFile and RemoveDirectory take a symbolic
// link or a junction away without touching its target. True when nothing
// stands at the path any more.
bool remove_name(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;  // a real folder
        return RemoveDirectoryA(path) != 0;
    }
    if (DeleteFileA(path)) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

HANDLE create_new(const char* path) {
    // CREATE_NEW fails on any name that exists, a link included, so a link
    // planted after remove_name is never followed either.
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

bool replace_text_file(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";

    if (!remove_name(path.c_str())) return false;
    HANDLE file = create_new(path.c_str());
    // A link to nowhere may look absent and still hold the name: take it
    // away once more and try again.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileA(path.c_str()))
        file = create_new(path.c_str());
    if (file == INVALID_HANDLE_VALUE) return false;

    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    if (!CloseHandle(file)) ok = false;
    // The file is ours, just made: a partial one would silence the next
    // start, so it goes.
    if (!ok) DeleteFileA(path.c_str());
    return ok;
}

}  // namespace win32_host
