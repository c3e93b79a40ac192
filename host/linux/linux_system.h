// The operating-system services over POSIX: the temporary folder, the
// marker's presence and deletion, the locale, environment expansion, and the
// machine part of the registry read from Wine's registry file.
#pragma once

#include <memory>
#include <optional>

#include "host/linux/registry/wine_registry.h"
#include "host/system.h"

namespace linux_host {

class LinuxSystem final : public host::System {
public:
    LinuxSystem();
    ~LinuxSystem() override;

    std::uint32_t GetTempPathA(std::uint32_t length, char* buffer) override;
    std::intptr_t FindFirstFileA(const char* path) override;
    std::int32_t DeleteFileA(const char* path) override;
    std::int32_t GetSystemDefaultLCID() override;
    std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination,
                                            std::uint32_t size) override;
    std::int32_t RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) override;
    std::int32_t RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                               std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                               std::uint32_t* data_size) override;
    std::int32_t RegCloseKey(host::RegKey key) override;
    std::int32_t sndPlaySoundA(const char* path, std::uint32_t flags) override;

    // $WINEPREFIX/system.reg when it is an absolute path, else
    // HOME/.wine/system.reg (HOME from the password database when unset).
    static std::string Registry_File();

private:
    WineRegistry& registry();

    std::optional<WineRegistry> registry_;  // read at the first open
};

// $TMPDIR when it is an absolute path, else /tmp; always ending in '/'.
std::string Temporary_Folder();

}  // namespace linux_host
