#include "host/linux/linux_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/engine/environment_expansion.h"
#include "host/linux/home_folder.h"
#include "host/linux/report_line.h"
#include "host/linux/locale_id.h"

namespace linux_host {

std::string Temporary_Folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (tmpdir != nullptr && tmpdir[0] == '/') ? tmpdir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string LinuxSystem::Registry_File() {
    // Wine refuses a prefix that is not an absolute path.
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && prefix[0] == '/')
        return std::string(prefix) + "/system.reg";
    return Home_Folder() + "/.wine/system.reg";
}

LinuxSystem::LinuxSystem() = default;
LinuxSystem::~LinuxSystem() = default;

std::uint32_t LinuxSystem::GetTempPathA(std::uint32_t length, char* buffer) {
    const std::string folder = Temporary_Folder();
    const auto needed = static_cast<std::uint32_t>(folder.size() + 1);
    if (buffer == nullptr || needed > length) return needed;
    std::memcpy(buffer, folder.c_str(), needed);
    return needed - 1;
}

std::intptr_t LinuxSystem::FindFirstFileA(const char* path) {
    // The entry itself counts, whatever it is: a file, a folder or a link.
    struct stat st {};
    return ::lstat(path, &st) == 0 ? 1 : host::kInvalidHandleValue;
}

std::int32_t LinuxSystem::DeleteFileA(const char* path) {
    // Only our own plain file, as for writing: in a shared sticky folder a
    // process run as root could otherwise remove another user's marker, or a
    // link someone planted.
    struct stat st {};
    if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return 0;
    return ::unlink(path) == 0 ? 1 : 0;
}

std::int32_t LinuxSystem::GetSystemDefaultLCID() { return Environment_Locale_Id(); }

std::uint32_t LinuxSystem::ExpandEnvironmentStringsA(const char* source, char* destination,
                                                     std::uint32_t size) {
    return host::Expand_Environment(source, destination, size,
                                    [](const std::string& name) -> std::optional<std::string> {
                                        const char* value = std::getenv(name.c_str());
                                        if (value == nullptr) return std::nullopt;
                                        return std::string(value);
                                    });
}

WineRegistry& LinuxSystem::registry() {
    if (!registry_) {
        const std::string path = Registry_File();
        std::string failure;
        registry_ = WineRegistry::load_file(path, failure);
        if (!failure.empty())
            Report_Line("launcher: failed: cannot read the registry file " + path + ": " + failure);
    }
    return *registry_;
}

std::int32_t LinuxSystem::RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) {
    // The launcher is a 32-bit program: in a 64-bit prefix it sees the
    // machine's Software key through Wow6432Node, as it would under Windows.
    constexpr std::string_view kSoftware = "software\\";
    if (root == host::kHkeyLocalMachine && sub_key != nullptr && registry().win64()) {
        const std::string path = sub_key;
        std::string folded = path.substr(0, kSoftware.size());
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (folded == kSoftware) {
            const std::string redirected = path.substr(0, kSoftware.size()) + "Wow6432Node\\" +
                                           path.substr(kSoftware.size());
            return registry().open(root, redirected.c_str(), result);
        }
    }
    return registry().open(root, sub_key, result);
}

std::int32_t LinuxSystem::RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                                        std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                                        std::uint32_t* data_size) {
    return registry().enum_value(key, index, name, name_capacity, type, data, data_size);
}

std::int32_t LinuxSystem::RegCloseKey(host::RegKey key) { return registry().close(key); }

// Sounds are never switched on; there is no sound device to speak to.
std::int32_t LinuxSystem::sndPlaySoundA(const char*, std::uint32_t) { return 0; }

}  // namespace linux_host
