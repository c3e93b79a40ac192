// The machine part of the registry as Wine keeps it in a prefix's system.reg,
// read once and answered with the same inputs, buffers and result codes as
// RegOpenKeyA, RegEnumValueA and RegCloseKey of Windows.
//
// The file is text: a "WINE REGISTRY Version 2" header, ";;" comments, "#"
// option lines, key lines "[Software\\Halvex] 1700000000" relative to
// HKEY_LOCAL_MACHINE, and value lines ("name"="text", @=..., str(N):"...",
// dword:..., hex:..., hex(N):... with "\" continuation lines). Wine holds
// strings as UTF-16; names and string data come back as ANSI bytes of the
// Windows-1252 code page ('?' for what it cannot hold), string data with its
// terminating NUL counted. Malformed lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/system.h"

namespace linux_host {

class WineRegistry {
public:
    struct Value {
        std::string name;  // ANSI bytes; empty for the default value
        std::int32_t type = host::kRegNone;
        std::vector<std::uint8_t> data;  // ANSI bytes for the string types 1, 2 and 7
    };

    // An unreadable file, or one that is not a Wine registry file, gives an
    // empty registry.
    static WineRegistry load_file(const std::string& path);
    static WineRegistry parse(std::string_view text);

    // RegOpenKeyA: `root` is HKEY_LOCAL_MACHINE or a key opened here; the path
    // compares without regard to ASCII letter case. kErrorFileNotFound and no
    // handle when the key does not exist.
    std::int32_t open(host::RegKey root, const char* sub_key, host::RegKey* result);
    // RegEnumValueA: values in the order of the file.
    std::int32_t enum_value(host::RegKey key, std::uint32_t index, char* name,
                            std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                            std::uint32_t* data_size);
    // RegCloseKey: kErrorInvalidHandle for a handle that is not open.
    std::int32_t close(host::RegKey key);

    // The values of a key (path as for open), or nullptr when it does not exist.
    const std::vector<Value>* values_of(std::string_view key_path) const;
    std::size_t key_count() const { return keys_.size(); }
    // The file's header says "#arch=win64": a 64-bit prefix.
    bool win64() const { return win64_; }

private:
    struct Key {
        std::string path;
        std::vector<Value> values;
    };
    WineRegistry();
    std::size_t find_or_add_key(const std::vector<std::string>& components);
    const Key* key_of_handle(host::RegKey handle) const;
    std::vector<std::string> resolve(host::RegKey root, const char* sub_key, bool& root_known) const;

    std::vector<Key> keys_;                               // keys_[0] is the root
    std::unordered_map<std::string, std::size_t> index_;  // folded path -> keys_ index
    std::unordered_map<host::RegKey, std::size_t> handles_;
    host::RegKey next_handle_ = 0x100;
    bool win64_ = false;
};

}  // namespace linux_host
