// An in-memory host::System for unit tests: temporary folder, files, locale,
// environment and a registry are plain data a test sets up, and every
// registry call is recorded so a test can check how a key was walked.
//
// The registry behaves like Windows' RegEnumValueA: the probe with a name
// capacity of 0 answers 234 with the data size written back, a name that
// does not fit the capacity answers 234, an index past the last value 259.
// A test can force any result code for one call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/system.h"

namespace fakes {

struct FakeRegValue {
    std::string name;  // ANSI bytes, may be empty (the default value)
    std::int32_t type = host::kRegNone;
    std::vector<std::uint8_t> data;
};

// One recorded registry call.
struct RegCall {
    enum class Kind { Open, Enum, Close } kind;
    std::string key_path;     // Open: the sub-key as asked for; Enum/Close: the open key's path, upper case
    host::RegKey key = 0;     // Open: the handle given out (0 if none); Enum/Close: the handle
    std::uint32_t index = 0;  // Enum only
    std::uint32_t name_capacity = 0;  // Enum only: as passed in
    std::uint32_t data_size = 0;      // Enum only: as passed in
    std::int32_t result = 0;
};

class FakeSystem : public host::System {
public:
    // Setup ---------------------------------------------------------------

    std::string temp_path = "C:\\TEMP\\";
    bool no_temp_path = false;  // GetTempPathA fails (answers 0)
    std::set<std::string> existing_paths;
    std::set<std::string> undeletable_paths;  // exist, but DeleteFileA refuses them
    std::int32_t lcid = 1033;
    // Variable names compare without regard to case, as on Windows.
    void set_env(const std::string& name, const std::string& value);

    // Creates the key (path under HKEY_LOCAL_MACHINE, any letter case) if needed.
    void add_key(const std::string& key_path);
    // Appends a value to the key (created if needed); values enumerate in the
    // order they were added.
    void add_value(const std::string& key_path, FakeRegValue value);
    // A code-1 (or other string code) value: the text and its terminating NUL.
    void add_string(const std::string& key_path, const std::string& name, std::string_view text,
                    std::int32_t type = host::kRegSz);
    void add_dword(const std::string& key_path, const std::string& name, std::uint32_t number);

    // The `call_number`-th RegEnumValueA call (from 1) for this key and index
    // answers `result`. With `fill_outputs` the call first does whatever it
    // would have done (writing name, type, size and data as far as they fit).
    void force_enum_result(const std::string& key_path, std::uint32_t index, int call_number,
                           std::int32_t result, bool fill_outputs = false);
    // RegOpenKeyA of this path answers `result` (no handle) even if the key exists.
    void force_open_result(const std::string& key_path, std::int32_t result);
    // ExpandEnvironmentStringsA answers 0 from now on.
    bool expansion_fails = false;

    // Observation -----------------------------------------------------------

    std::vector<RegCall> reg_calls;
    int find_first_file_calls = 0;
    int delete_file_calls = 0;
    int expand_calls = 0;
    std::vector<std::pair<std::string, std::uint32_t>> sounds_played;

    std::vector<RegCall> calls_of(RegCall::Kind kind) const;
    // The indices of the RegEnumValueA calls, in order (probe and read both appear).
    std::vector<std::uint32_t> enum_indices() const;
    // Keys opened and not yet closed.
    std::size_t open_key_count() const { return open_keys_.size(); }

    // host::System ------------------------------------------------------------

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
    struct Forced {
        std::int32_t result;
        bool fill_outputs;
    };
    static std::string fold(std::string_view text);  // ASCII upper case
    std::int32_t enum_value(const std::string& key_path, std::uint32_t index, char* name,
                            std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                            std::uint32_t* data_size);

    std::map<std::string, std::string> environment_;         // folded name -> value
    std::map<std::string, std::vector<FakeRegValue>> keys_;  // folded path -> values
    std::map<std::string, std::int32_t> forced_open_;        // folded path -> result
    std::map<std::tuple<std::string, std::uint32_t, int>, Forced> forced_enum_;
    std::map<std::pair<std::string, std::uint32_t>, int> enum_call_counts_;
    std::map<host::RegKey, std::string> open_keys_;  // handle -> folded path
    host::RegKey next_handle_ = 0x100;
};

}  // namespace fakes
