// Dumps every value of one HKEY_LOCAL_MACHINE key as the registry value reader
// hands it back, one line per index, everything in hex, so that the dump over
// Wine's registry file (Linux) and the dump of the same key read by a Windows
// program under Wine can be compared byte for byte.
//
//   reg_dump KEY_PATH
//
// On Linux the key is read by the launcher's own Linux host: the registry
// from $WINEPREFIX/system.reg, references expanded from the environment.
//
// Per index: the raw probe's result and size, then Enum_Reg_Value's result and
// its four outputs. The walk ends when the probe answers 259.
#include <cstdio>
#include <string>
#include <vector>

#include "detection/registry_reader.h"

#ifdef _WIN32
#include "host/win32/win32_system.h"
#else
#include "host/linux/linux_system.h"
#endif

namespace {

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
        std::fprintf(stderr, "usage: reg_dump KEY_PATH\n");
        return 2;
    }
#ifdef _WIN32
    win32_host::Win32System system;
#else
    linux_host::LinuxSystem system;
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
        const std::int32_t probe = system.RegEnumValueA(key, static_cast<std::uint32_t>(index), empty_name,
                                                        &name_capacity, &probe_type, &probe_byte,
                                                        &probe_size);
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
                    Hex(name.data(), name.size()).c_str(), type, Hex(data.data(), data.size()).c_str(),
                    Hex(text.data(), text.size()).c_str());
    }
    std::printf("close %d\n", system.RegCloseKey(key));
    return 0;
}
