// Dumps every value of one HKEY_LOCAL_MACHINE key as the registry value reader
// hands it back, one line per index, everything in hex, so that the dump over
// Wine's registry file (Linux) and the dump of the same key read by a Windows
// program under Wine can be compared byte for byte.
//
//   reg_dump KEY_PATH [SYSTEM_REG]      (SYSTEM_REG: Linux only)
//
// Per index: the raw probe's result and size, then Enum_Reg_Value's result and
// its four outputs. The walk ends when the probe answers 259.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "detection/registry_reader.h"

#ifdef _WIN32
#include "host/win32/win32_system.h"
#else
#include "host/linux/registry/wine_registry.h"
#endif

namespace {

#ifndef _WIN32
// The registry from Wine's file; environment references expanded from the
// process environment as Windows does (%NAME% replaced, unknown kept).
class DumpSystem : public host::System {
public:
    explicit DumpSystem(const std::string& path)
        : registry_(linux_host::WineRegistry::load_file(path)) {}

    std::uint32_t GetTempPathA(std::uint32_t, char*) override { return 0; }
    std::intptr_t FindFirstFileA(const char*) override { return host::kInvalidHandleValue; }
    std::int32_t DeleteFileA(const char*) override { return 0; }
    std::int32_t GetSystemDefaultLCID() override { return 1033; }
    std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination,
                                            std::uint32_t size) override {
        const std::string text(source);
        std::string expanded;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t open = text.find('%', pos);
            const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
            if (close == std::string::npos) {
                expanded += text.substr(pos);
                break;
            }
            expanded += text.substr(pos, open - pos);
            const std::string name = text.substr(open + 1, close - open - 1);
            const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
            expanded += value != nullptr ? std::string(value) : text.substr(open, close - open + 1);
            pos = close + 1;
        }
        const auto needed = static_cast<std::uint32_t>(expanded.size() + 1);
        if (destination != nullptr && needed <= size) {
            std::memcpy(destination, expanded.c_str(), needed);
        }
        return needed;
    }
    std::int32_t RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) override {
        return registry_.open(root, sub_key, result);
    }
    std::int32_t RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                               std::uint32_t* name_capacity, std::int32_t* type,
                               std::uint8_t* data, std::uint32_t* data_size) override {
        return registry_.enum_value(key, index, name, name_capacity, type, data, data_size);
    }
    std::int32_t RegCloseKey(host::RegKey key) override { return registry_.close(key); }
    std::int32_t sndPlaySoundA(const char*, std::uint32_t) override { return 0; }

private:
    linux_host::WineRegistry registry_;
};
#endif

std::string Hex(const void* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<const unsigned char*>(bytes)[i];
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex.empty() ? "-" : hex;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: reg_dump KEY_PATH [SYSTEM_REG]\n");
        return 2;
    }
#ifdef _WIN32
    win32_host::Win32System system;
#else
    const char* prefix = std::getenv("WINEPREFIX");
    DumpSystem system(argc > 2 ? argv[2] : std::string(prefix ? prefix : ".") + "/system.reg");
#endif

    host::RegKey key = 0;
    const std::int32_t opened = system.RegOpenKeyA(host::kHkeyLocalMachine, argv[1], &key);
    std::printf("open %d\n", opened);
    if (opened != 0) return 1;

    for (std::int32_t index = 0; index < 100000; ++index) {
        char empty_name[1] = {'\0'};
        std::uint32_t name_capacity = 0;
        std::int32_t probe_type = 0;
        std::uint8_t probe_byte = 0;
        std::uint32_t probe_size = 0;
        const std::int32_t probe =
            system.RegEnumValueA(key, static_cast<std::uint32_t>(index), empty_name,
                                 &name_capacity, &probe_type, &probe_byte, &probe_size);
        std::printf("%d probe=%d size=%u", index, probe, probe_size);
        if (probe == host::kErrorNoMoreItems) {
            std::printf("\n");
            break;
        }
        std::string name;
        std::vector<std::uint8_t> data;
        std::int32_t type = 0;
        std::string text;
        const bool read = Module1::Enum_Reg_Value(system, key, index, name, data, type, text);
        std::printf(" read=%d name=%s type=%d data=%s text=%s\n", read ? 1 : 0,
                    Hex(name.data(), name.size()).c_str(), type,
                    Hex(data.data(), data.size()).c_str(), Hex(text.data(), text.size()).c_str());
    }
    std::printf("close %d\n", system.RegCloseKey(key));
    return 0;
}
