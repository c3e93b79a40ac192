/*
 * Keeps a whole Windows-like machine in memory for tests: the setup calls fill case-folded maps of
 * environment variables, registry keys and forced results, and the Windows-style entry points
 * answer from those maps and the public fields. Registry access goes open, enumerate, close:
 * RegOpenKeyA hands out a handle recorded in open_keys_, RegEnumValueA only works on such handles,
 * and RegCloseKey removes them. Each registry call, whatever its result, is appended to reg_calls,
 * which calls_of and enum_indices filter afterwards. File, temp-path, locale, expansion and sound
 * calls read or bump the public fields directly.
 */
#include "fakes/fake_system.h"

#include <algorithm>
#include <cstring>

#include "host/engine/environment_expansion.h"

namespace fakes {

// Only ASCII a-z are raised, so "Software\\x" folds to "SOFTWARE\\X"; other bytes, including ANSI
// letters above 127, pass through unchanged.
std::string FakeSystem::fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

void FakeSystem::set_env(const std::string& name, const std::string& value) {
    environment_[fold(name)] = value;
}

// operator[] creates an empty value list for a new key and leaves an existing key's values as they
// are.
void FakeSystem::add_key(const std::string& key_path) { keys_[fold(key_path)]; }

void FakeSystem::add_value(const std::string& key_path, FakeRegValue value) {
    keys_[fold(key_path)].push_back(std::move(value));
}

void FakeSystem::add_string(const std::string& key_path, const std::string& name, std::string_view text,
                            std::int32_t type) {
    FakeRegValue value{name, type, std::vector<std::uint8_t>(text.begin(), text.end())};
    // The NUL is part of the stored data, so "ab" gives a data size of 3.
    value.data.push_back(0);
    add_value(key_path, std::move(value));
}

void FakeSystem::add_dword(const std::string& key_path, const std::string& name, std::uint32_t number) {
    // Little-endian byte order: 0x12345678 is stored as 78 56 34 12.
    add_value(key_path, {name,
                         host::kRegDword,
                         {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}});
}

void FakeSystem::force_enum_result(const std::string& key_path, std::uint32_t index, int call_number,
                                   std::int32_t result, bool fill_outputs) {
    // Forcing the same path, index and call number again replaces the earlier entry.
    forced_enum_[{fold(key_path), index, call_number}] = {result, fill_outputs};
}

void FakeSystem::force_open_result(const std::string& key_path, std::int32_t result) {
    forced_open_[fold(key_path)] = result;
}

std::vector<RegCall> FakeSystem::calls_of(RegCall::Kind kind) const {
    std::vector<RegCall> calls;
    std::copy_if(reg_calls.begin(), reg_calls.end(), std::back_inserter(calls),
                 [kind](const RegCall& call) { return call.kind == kind; });
    return calls;
}

std::vector<std::uint32_t> FakeSystem::enum_indices() const {
    std::vector<std::uint32_t> indices;
    // Probes and reads of one index each add an entry, so a probe then a read of index 0 gives 0,
    // 0.
    for (const RegCall& call : calls_of(RegCall::Kind::Enum)) indices.push_back(call.index);
    return indices;
}

// kernel32 ---------------------------------------------------------------------

std::uint32_t FakeSystem::GetTempPathA(std::uint32_t length, char* buffer) {
    // The failure switch wins before the buffer is looked at.
    if (no_temp_path) return 0;
    const auto needed = static_cast<std::uint32_t>(temp_path.size() + 1);
    // A null or short buffer gets the size needed including the NUL and nothing written; for the
    // 8-character default, length 8 answers 9, while length 9 copies 9 bytes and answers 8.
    if (buffer == nullptr || needed > length) return needed;
    std::memcpy(buffer, temp_path.c_str(), needed);
    return needed - 1;
}

std::intptr_t FakeSystem::FindFirstFileA(const char* path) {
    ++find_first_file_calls;
    // A null path is treated as an empty string.
    const std::string wanted = fold(path ? path : "");
    const bool exists = std::any_of(existing_paths.begin(), existing_paths.end(),
                                    [&](const std::string& p) { return fold(p) == wanted; });
    // 1 stands for a find handle; both sides are folded, so letter case never decides a match.
    return exists ? 1 : host::kInvalidHandleValue;
}

std::int32_t FakeSystem::DeleteFileA(const char* path) {
    ++delete_file_calls;
    const std::string wanted = fold(path ? path : "");
    // Refusal is checked first, so a path listed in both sets stays and answers 0.
    for (const std::string& p : undeletable_paths)
        if (fold(p) == wanted) return 0;
    for (auto it = existing_paths.begin(); it != existing_paths.end(); ++it) {
        if (fold(*it) == wanted) {
            // Returning at once avoids using the erased iterator; only the first spelling that
            // folds to the path is removed, so another spelling of it still counts as existing.
            existing_paths.erase(it);
            return 1;
        }
    }
    return 0;
}

std::int32_t FakeSystem::GetSystemDefaultLCID() { return lcid; }

std::uint32_t FakeSystem::ExpandEnvironmentStringsA(const char* source, char* destination,
                                                    std::uint32_t size) {
    ++expand_calls;
    // The call is counted even when it fails.
    if (expansion_fails || source == nullptr) return 0;
    // The Linux program's own expander, so that both answer alike.
    return host::Expand_Environment(source, destination, size,
                                    [this](const std::string& name) -> std::optional<std::string> {
                                        // Names are folded, so %path% and %PATH% find the same
                                        // variable; unknown names answer nullopt for the expander
                                        // to handle.
                                        const auto variable = environment_.find(fold(name));
                                        if (variable == environment_.end()) return std::nullopt;
                                        return variable->second;
                                    });
}

// advapi32 ---------------------------------------------------------------------

std::int32_t FakeSystem::RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) {
    // The sub-key is recorded as given, before folding.
    RegCall call{RegCall::Kind::Open, sub_key ? sub_key : "", 0, 0, 0, 0, 0};
    const std::string path = fold(call.key_path);
    // Checks run in this order: bad root or null output, then a forced result, then existence, so
    // a forced code applies even to a missing key and never writes *result.
    if (root != host::kHkeyLocalMachine || result == nullptr) {
        call.result = host::kErrorInvalidHandle;
    } else if (auto forced = forced_open_.find(path); forced != forced_open_.end()) {
        call.result = forced->second;
    } else if (keys_.count(path) == 0) {
        call.result = host::kErrorFileNotFound;
    } else {
        call.key = next_handle_;
        // Handles start at 0x100, step by 4 and are never reused after a close.
        next_handle_ += 4;
        open_keys_[call.key] = path;
        *result = call.key;
        call.result = host::kErrorSuccess;
    }
    reg_calls.push_back(call);
    return call.result;
}

std::int32_t FakeSystem::enum_value(const std::string& key_path, std::uint32_t index, char* name,
                                    std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                                    std::uint32_t* data_size) {
    // Paths come from open_keys_, which only holds paths that were found in keys_ when opened.
    const std::vector<FakeRegValue>& values = keys_.at(key_path);
    // Tested before the parameters, so an index past the end answers no-more-items even with null
    // buffers.
    if (index >= values.size()) return host::kErrorNoMoreItems;
    if (name == nullptr || name_capacity == nullptr || (data != nullptr && data_size == nullptr)) {
        return 87;  // ERROR_INVALID_PARAMETER
    }
    const FakeRegValue& value = values[index];
    std::int32_t status = host::kErrorSuccess;
    // Like Windows: the data first, then the name, then type and size.
    if (data != nullptr) {
        // Too-large data copies nothing and, since the status is no longer success, the name is
        // skipped too.
        if (value.data.size() > *data_size) {
            status = host::kErrorMoreData;
        } else if (!value.data.empty()) {
            std::memcpy(data, value.data.data(), value.data.size());
        }
    }
    if (status == host::kErrorSuccess) {
        // The name needs room for its NUL: a 5-character name needs capacity 6, capacity 5 answers
        // more-data with 4 characters and a NUL, and capacity 0 (the probe) writes nothing; the
        // capacity is only updated on success, to the length without the NUL.
        if (value.name.size() >= *name_capacity) {
            status = host::kErrorMoreData;
            if (*name_capacity > 0) {  // as much of the name as fits, and a NUL
                std::memcpy(name, value.name.data(), *name_capacity - 1);
                name[*name_capacity - 1] = '\0';
            }
        } else {
            std::memcpy(name, value.name.data(), value.name.size());
            name[value.name.size()] = '\0';
            *name_capacity = static_cast<std::uint32_t>(value.name.size());
        }
    }
    // Type and size are written whatever the status, so a probe learns the real data size.
    if (type != nullptr) *type = value.type;
    if (data_size != nullptr) *data_size = static_cast<std::uint32_t>(value.data.size());
    return status;
}

std::int32_t FakeSystem::RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                                       std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                                       std::uint32_t* data_size) {
    // Capacities are recorded before enum_value overwrites them.
    RegCall call{RegCall::Kind::Enum,        "", key, index, name_capacity ? *name_capacity : 0,
                 data_size ? *data_size : 0, 0};
    const auto open = open_keys_.find(key);
    if (open == open_keys_.end()) {
        call.result = host::kErrorInvalidHandle;
    } else {
        call.key_path = open->second;
        // Counted per folded path and index, not per handle, so counts carry on across reopenings;
        // the pre-increment makes the first call number 1.
        const int call_number = ++enum_call_counts_[{open->second, index}];
        const auto forced = forced_enum_.find({open->second, index, call_number});
        if (forced == forced_enum_.end()) {
            call.result = enum_value(open->second, index, name, name_capacity, type, data, data_size);
        } else {
            if (forced->second.fill_outputs) {
                // The outputs are written but the real status is dropped in favour of the forced
                // one.
                enum_value(open->second, index, name, name_capacity, type, data, data_size);
            }
            call.result = forced->second.result;
        }
    }
    reg_calls.push_back(call);
    return call.result;
}

std::int32_t FakeSystem::RegCloseKey(host::RegKey key) {
    // Unknown or already closed handles leave the empty path and the invalid-handle result in the
    // record.
    RegCall call{RegCall::Kind::Close, "", key, 0, 0, 0, host::kErrorInvalidHandle};
    if (const auto open = open_keys_.find(key); open != open_keys_.end()) {
        call.key_path = open->second;
        call.result = host::kErrorSuccess;
        open_keys_.erase(open);
    }
    reg_calls.push_back(call);
    return call.result;
}

// winmm -------------------------------------------------------------------------

std::int32_t FakeSystem::sndPlaySoundA(const char* path, std::uint32_t flags) {
    // A null path is recorded as empty; playing always answers 1.
    sounds_played.emplace_back(path ? path : "", flags);
    return 1;
}

}  // namespace fakes
