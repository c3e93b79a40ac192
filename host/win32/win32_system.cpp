#include "host/win32/win32_system.h"

#include <windows.h>
#include <mmsystem.h>

#include <string>

namespace win32_host {

namespace {

// Registry handles are 32-bit values in a 32-bit program. The round trip
// sign-extends, so the predefined keys (0x80000002, ...) keep their meaning in
// a 64-bit build as well.
HKEY To_Hkey(host::RegKey key) {
    return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(key)));
}

host::RegKey From_Hkey(HKEY key) { return static_cast<host::RegKey>(reinterpret_cast<std::uintptr_t>(key)); }

}  // namespace

Win32System::~Win32System() {
    for (std::intptr_t handle : find_handles_) ::FindClose(reinterpret_cast<HANDLE>(handle));
}

namespace {

// Whether the folder the system takes for temporary files was named as a
// full path. The system takes the first of TMP, TEMP and USERPROFILE that is
// set, and makes a relative one ("." or "Temp") full against the current
// folder, which is the medium; a path that starts at the current drive's
// root ("\\Temp") lands on the medium too.
bool Temporary_Folder_Named_In_Full() {
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        char value[4];
        const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
        if (length == 0) continue;
        std::string text(length, '\0');
        const DWORD got = ::GetEnvironmentVariableA(name, text.data(), length);
        if (got == 0 || got >= length) return false;
        text.resize(got);
        const bool drive = text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
        const bool unc = text.size() >= 2 && (text[0] == '\\' || text[0] == '/') &&
                         (text[1] == '\\' || text[1] == '/');
        return drive || unc;
    }
    return true;  // the Windows folder, which is always full
}

}  // namespace

std::uint32_t Win32System::GetTempPathA(std::uint32_t length, char* buffer) {
    // A relative temporary folder counts as none (as when the call fails): the
    // marker would be written on the medium.
    if (!Temporary_Folder_Named_In_Full()) return 0;
    return ::GetTempPathA(length, buffer);
}

std::intptr_t Win32System::FindFirstFileA(const char* path) {
    WIN32_FIND_DATAA found{};
    const HANDLE handle = ::FindFirstFileA(path, &found);
    if (handle == INVALID_HANDLE_VALUE) return host::kInvalidHandleValue;
    const auto value = reinterpret_cast<std::intptr_t>(handle);
    find_handles_.push_back(value);
    return value;
}

std::int32_t Win32System::DeleteFileA(const char* path) { return ::DeleteFileA(path); }

std::int32_t Win32System::GetSystemDefaultLCID() {
    return static_cast<std::int32_t>(::GetSystemDefaultLCID());
}

std::uint32_t Win32System::ExpandEnvironmentStringsA(const char* source, char* destination,
                                                     std::uint32_t size) {
    return ::ExpandEnvironmentStringsA(source, destination, size);
}

std::int32_t Win32System::RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegOpenKeyA(To_Hkey(root), sub_key, &opened);
    if (status == ERROR_SUCCESS && result != nullptr) *result = From_Hkey(opened);
    return static_cast<std::int32_t>(status);
}

std::int32_t Win32System::RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                                        std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                                        std::uint32_t* data_size) {
    // DWORD is unsigned long here, not std::uint32_t: copy in and out.
    DWORD name_length = name_capacity != nullptr ? *name_capacity : 0;
    DWORD value_type = type != nullptr ? static_cast<DWORD>(*type) : 0;
    DWORD size = data_size != nullptr ? *data_size : 0;
    const LONG status = ::RegEnumValueA(
        To_Hkey(key), index, name, name_capacity != nullptr ? &name_length : nullptr, nullptr,
        type != nullptr ? &value_type : nullptr, data, data_size != nullptr ? &size : nullptr);
    if (name_capacity != nullptr) *name_capacity = name_length;
    if (type != nullptr) *type = static_cast<std::int32_t>(value_type);
    if (data_size != nullptr) *data_size = size;
    return static_cast<std::int32_t>(status);
}

std::int32_t Win32System::RegCloseKey(host::RegKey key) {
    return static_cast<std::int32_t>(::RegCloseKey(To_Hkey(key)));
}

std::int32_t Win32System::sndPlaySoundA(const char* path, std::uint32_t flags) {
    return ::sndPlaySoundA(path, flags);
}

}  // namespace win32_host
