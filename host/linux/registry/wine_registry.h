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
//
// A prefix's file is large (about 1.6 MB, 9,000 keys) and the launcher opens
// two of its keys, so loading reads the file once, keeps its text and notes
// only where its key lines are. A path asked for the first time is compared
// with every key line's path (a pass over the key lines, not the file); the
// key found is kept, and its values are read from its lines the first time it
// is opened or asked for. A caller that asks for many paths gets, from the
// 17th new one on, a table of every key's path made in one pass. Not safe to
// share between threads, values_of and key_count included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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

    // A missing or unreadable file, or one that is not a Wine registry file,
    // gives an empty registry. Only a regular file is read, its header first,
    // and only up to 64 MiB; a file refused for any reason but its absence
    // or its header sets `failure` to why.
    static WineRegistry load_file(const std::string& path, std::string& failure);
    static WineRegistry load_file(const std::string& path);
    static WineRegistry parse(std::string_view text);

    // RegOpenKeyA: `root` is HKEY_LOCAL_MACHINE or a key opened here; the path
    // compares without regard to ASCII letter case. kErrorFileNotFound and no
    // handle when the key does not exist.
    std::int32_t open(host::RegKey root, const char* sub_key, host::RegKey* result);
    // RegEnumValueA: values in the order of the file.
    std::int32_t enum_value(host::RegKey key, std::uint32_t index, char* name, std::uint32_t* name_capacity,
                            std::int32_t* type, std::uint8_t* data, std::uint32_t* data_size);
    // RegCloseKey: kErrorInvalidHandle for a handle that is not open.
    std::int32_t close(host::RegKey key);

    // The values of a key (path as for open), or nullptr when it does not exist.
    const std::vector<Value>* values_of(std::string_view key_path) const;
    // Every key, those above the named ones and the root included.
    std::size_t key_count() const;
    // The file's header says "#arch=win64": a 64-bit prefix.
    bool win64() const { return win64_; }

private:
    // A well-formed "[...]" line: its path as written, after the "[" and up
    // to its "]" included, and the lines of values after it, up to the next
    // key line; byte offsets in text_.
    struct Key_Line {
        std::size_t path_begin = 0;
        std::size_t path_end = 0;
        std::size_t values_begin = 0;
        std::size_t values_end = 0;
    };
    struct Key {
        std::string path;                // folded, components joined by single backslashes
        std::vector<std::size_t> lines;  // key_lines_ naming it, in order; a key may be named again
        bool values_read = false;
        std::vector<Value> values;  // once values_read
    };
    // Lookups by a path without making a string of it.
    struct Path_Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const noexcept {
            return std::hash<std::string_view>{}(path);
        }
    };
    static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);

    WineRegistry() = default;
    static WineRegistry index(std::string text);
    std::string_view path_text(const Key_Line& line) const;
    // The key of a folded path (an index in keys_), or kNoKey when there is none.
    std::size_t find_key(std::string_view path) const;
    std::size_t key_of_handle(host::RegKey handle) const;
    const std::vector<Value>& values_at(std::size_t key) const;

    std::string text_;                 // the whole file
    std::vector<Key_Line> key_lines_;  // in the order of the file
    // The keys found so far; a deque, so that the values handed out stay put.
    mutable std::deque<Key> keys_;
    mutable std::unordered_map<std::string, std::size_t, Path_Hash, std::equal_to<>> index_;
    // Every key's folded path and the key lines naming it (none for a key
    // only above named ones); made when key_count asks or after kPassesBeforeTable
    // passes over the key lines.
    static constexpr std::size_t kPassesBeforeTable = 16;
    mutable std::size_t passes_ = 0;
    mutable bool table_made_ = false;
    mutable std::unordered_map<std::string, std::vector<std::size_t>, Path_Hash, std::equal_to<>> table_;
    void make_table() const;
    std::unordered_map<host::RegKey, std::size_t> handles_;  // -> keys_ index
    host::RegKey next_handle_ = 0x100;
    bool win64_ = false;
};

}  // namespace linux_host
