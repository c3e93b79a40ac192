#include "host/win32/marker_file.h"

#include "host/win32/windows_api.h"

namespace win32_host {

namespace {

// A new file beside the target, under a name nobody else has: CREATE_NEW
// fails on any existing name, a link included, so nothing planted at a
// guessed name is ever opened. FILE_FLAG_OPEN_REPARSE_POINT keeps a reparse
// point that appears at the name from being followed. The name ("~" and hex
// digits, ".tmp") is no longer than the target's own, so a target path that
// fits in MAX_PATH has a temporary one that fits too.
HANDLE create_beside(const std::string& path, std::string& made) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::size_t name_length = path.size() - folder.size();
    const int digits = name_length >= 13 ? 8 : name_length >= 6 ? static_cast<int>(name_length) - 5 : 1;
    const unsigned long stamp = GetCurrentProcessId() ^ GetTickCount();
    for (unsigned long attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        wsprintfA(name, "~%08lx", stamp + attempt);
        made = folder + std::string(name, 1) +
               std::string(name + 9 - digits, static_cast<std::size_t>(digits)) + ".tmp";
        HANDLE file = CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Renames over the target's name. A file or a file link there is replaced in
// one step; a directory junction or link cannot be renamed over, so the link
// itself is removed first (RemoveDirectory never touches its target). A real
// folder stays.
bool rename_over(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD attributes = GetFileAttributesA(to.c_str());
    const DWORD folder_link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & folder_link) != folder_link) return false;
    return RemoveDirectoryA(to.c_str()) && MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

bool replace_text_file(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";

    std::string made;
    HANDLE file = create_beside(path, made);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    if (!CloseHandle(file)) ok = false;
    ok = ok && rename_over(made, path);
    // Our own file, just made: a partial or unplaced one goes.
    if (!ok) DeleteFileA(made.c_str());
    return ok;
}

}  // namespace win32_host
