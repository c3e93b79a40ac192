// Fuzzes the reader of Wine's registry file: any text is parsed, then every
// key the text names is opened and its values enumerated, both with the
// buffers the launcher's value reader passes and with capacities around each
// value's real size. Buffers are allocated at exactly their stated capacity,
// so a write past one is caught by AddressSanitizer; the result codes and
// sizes must keep the contract of RegEnumValueA.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detection/registry_reader.h"
#include "fakes/wine_file_system.h"
#include "host/linux/registry/wine_registry.h"

namespace {

// A broken promise is reported with its line, then ends the run as a crash.
void Fail(const char* condition, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, condition);
    std::abort();
}
#define Require(condition) ((condition) ? void() : Fail(#condition, __LINE__))

// The key paths of the text's "[...]" lines, with Wine's doubled backslashes
// made single (other escapes are left; a path that does not open is skipped).
std::vector<std::string> Key_Paths(std::string_view text) {
    std::vector<std::string> paths{""};
    std::size_t pos = 0;
    while (pos < text.size() && paths.size() < 64) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t open = line.find('[');
        const std::size_t close = line.rfind(']');
        if (open == std::string_view::npos || close == std::string_view::npos || close <= open) continue;
        // RegOpenKeyA takes a C string: a path is cut at a NUL.
        std::string path;
        for (std::size_t i = open + 1; i < close && line[i] != '\0'; ++i) {
            path += line[i];
            if (line[i] == '\\' && i + 1 < close && line[i + 1] == '\\') ++i;
        }
        paths.push_back(path);
    }
    return paths;
}

// One RegEnumValueA call with heap buffers of exactly the capacities given.
void Probe(linux_host::WineRegistry& registry, host::RegKey key, std::uint32_t index,
           std::uint32_t name_capacity, std::uint32_t data_capacity, bool with_data,
           const linux_host::WineRegistry::Value& value) {
    auto name = std::make_unique<char[]>(name_capacity == 0 ? 1 : name_capacity);
    auto data = std::make_unique<std::uint8_t[]>(data_capacity == 0 ? 1 : data_capacity);
    std::uint32_t name_length = name_capacity;
    std::uint32_t data_size = data_capacity;
    std::int32_t type = -12345;
    // A zero capacity still needs a valid pointer; a one-byte buffer stands in.
    const std::int32_t result = registry.enum_value(key, index, name.get(), &name_length, &type,
                                                    with_data ? data.get() : nullptr, &data_size);
    const auto real_size = static_cast<std::uint32_t>(value.data.size());
    Require(result == host::kErrorSuccess || result == host::kErrorMoreData);
    Require(type == value.type);
    Require(data_size == real_size);
    const bool data_fits = !with_data || real_size == 0 || real_size <= data_capacity;
    const bool name_fits = value.name.size() < name_capacity;
    Require((result == host::kErrorSuccess) == (data_fits && name_fits));
    if (result == host::kErrorSuccess) {
        Require(name_length == value.name.size());
        Require(value.name.empty() || std::memcmp(name.get(), value.name.data(), value.name.size()) == 0);
        Require(name[name_length] == '\0');
        if (with_data && real_size > 0) Require(std::memcmp(data.get(), value.data.data(), real_size) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    fakes::WineFileSystem system(linux_host::WineRegistry::parse(text));
    linux_host::WineRegistry& registry = system.registry();

    for (const std::string& path : Key_Paths(text)) {
        const std::vector<linux_host::WineRegistry::Value>* values = registry.values_of(path);
        host::RegKey key = 0;
        const std::int32_t opened = registry.open(host::kHkeyLocalMachine, path.c_str(), &key);
        Require((opened == host::kErrorSuccess) == (values != nullptr));
        if (opened != host::kErrorSuccess) continue;

        // As the launcher walks a key: until the reader answers False.
        std::int32_t index = 0;
        std::string name, data_text;
        std::vector<std::uint8_t> data;
        std::int32_t type = 0;
        while (Module1::Enum_Reg_Value(system, key, index, name, data, type, data_text) && index < 4096)
            ++index;
        // It stops at the first value whose name does not fit 256 bytes, or at the end.
        Require(static_cast<std::size_t>(index) <= values->size());

        for (std::uint32_t i = 0; i < values->size() && i < 256; ++i) {
            const auto& value = (*values)[i];
            const auto n = static_cast<std::uint32_t>(value.name.size());
            const auto d = static_cast<std::uint32_t>(value.data.size());
            for (std::uint32_t name_capacity : {0u, 1u, n, n + 1, 256u}) {
                for (std::uint32_t data_capacity : {0u, 1u, d == 0 ? 0 : d - 1, d, d + 1}) {
                    Probe(registry, key, i, name_capacity, data_capacity, true, value);
                }
                Probe(registry, key, i, name_capacity, 0, false, value);
            }
        }
        std::uint32_t capacity = 8;
        char name_buffer[8];
        Require(registry.enum_value(key, static_cast<std::uint32_t>(values->size()), name_buffer, &capacity,
                                    nullptr, nullptr, nullptr) == host::kErrorNoMoreItems);
        Require(registry.close(key) == host::kErrorSuccess || key == host::kHkeyLocalMachine);
    }
    return 0;
}
