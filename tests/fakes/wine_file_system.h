// The in-memory system with its registry answered by a parsed Wine registry
// file, as the Linux program reaches it through host::System.
#pragma once

#include <utility>

#include "fakes/fake_system.h"
#include "host/linux/registry/wine_registry.h"

namespace fakes {

class WineFileSystem final : public FakeSystem {
public:
    explicit WineFileSystem(linux_host::WineRegistry registry) : registry_(std::move(registry)) {}

    std::int32_t RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) override {
        return registry_.open(root, sub_key, result);
    }
    std::int32_t RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                               std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                               std::uint32_t* data_size) override {
        return registry_.enum_value(key, index, name, name_capacity, type, data, data_size);
    }
    std::int32_t RegCloseKey(host::RegKey key) override { return registry_.close(key); }

    linux_host::WineRegistry& registry() { return registry_; }

private:
    linux_host::WineRegistry registry_;
};

}  // namespace fakes
