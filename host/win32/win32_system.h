// host::System over the real kernel32, advapi32 and winmm functions of a
// 32-bit Windows program. No Windows header is needed to use it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/system.h"

namespace win32_host {

class Win32System : public host::System {
public:
    Win32System() = default;
    // Closes the find handles FindFirstFileA handed out.
    ~Win32System() override;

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

private:
    std::vector<std::intptr_t> find_handles_;
};

}  // namespace win32_host
