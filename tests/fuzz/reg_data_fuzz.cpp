// Fuzzes the rendering of registry data as text: the first four bytes are
// the type code (little-endian, any value), the rest the data. The text is
// checked against an independent rendering for every type but the string
// types, whose expansion is checked where no reference can occur. The same
// value is then read back through the value reader from the in-memory
// registry, which must hand back the same bytes and text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "detection/registry_reader.h"
#include "fakes/fake_system.h"

namespace {

// A broken promise is reported with its line, then ends the run as a crash.
void Fail(const char* condition, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, condition);
    std::abort();
}
#define Require(condition) ((condition) ? void() : Fail(#condition, __LINE__))

constexpr const char* kKey = "SOFTWARE\\Fuzz";

std::string Expected_Text(const std::vector<std::uint8_t>& data, std::int32_t type, bool& known) {
    known = true;
    switch (type) {
        case host::kRegBinary: {
            std::string text = "Type=Byte Array, Data=";
            const char* digits = "0123456789ABCDEF";
            for (std::uint8_t b : data) {
                text += digits[b / 16];
                text += digits[b % 16];
            }
            return text;
        }
        case host::kRegDword:
        case host::kRegDwordBigEndian: {
            std::uint32_t number = 0;
            const std::size_t count = data.size() < 4 ? data.size() : 4;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t shift = type == host::kRegDword ? i : count - 1 - i;
                number += static_cast<std::uint32_t>(data[i]) << (8 * shift);
            }
            return "Type=Long, Data=" + std::to_string(static_cast<std::int32_t>(number));
        }
        case host::kRegMultiSz: {
            // Entries are the texts before each NUL but the last one.
            std::vector<std::string> entries;
            std::string current;
            for (std::uint8_t b : data) {
                if (b == 0) {
                    entries.push_back(current);
                    current.clear();
                } else {
                    current += static_cast<char>(b);
                }
            }
            if (!entries.empty()) entries.pop_back();
            std::string text = "Type=MultiString, Data=";
            for (const std::string& entry : entries) text += entry + ", ";
            return text;
        }
        case host::kRegSz:
        case host::kRegExpandSz: known = false; return {};
        default: return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) return 0;
    const auto type = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
    const std::vector<std::uint8_t> data(bytes + 4, bytes + size);

    fakes::FakeSystem system;
    system.set_env("ProgramFiles", "C:\\Program Files");
    system.set_env("EMPTY", "");
    system.set_env("LONG", std::string(300, 'L'));

    const std::string text = Module1::Format_Reg_Data(system, data, type);
    bool known = false;
    const std::string expected = Expected_Text(data, type, known);
    if (known) Require(text == expected);
    if (type == host::kRegSz || type == host::kRegExpandSz) {
        // The text up to the first NUL; with no '%' nothing is expanded.
        std::string head;
        for (std::uint8_t b : data) {
            if (b == 0) break;
            head += static_cast<char>(b);
        }
        if (head.find('%') == std::string::npos) Require(text == head);
        Require(text.find('\0') == std::string::npos);
    }

    // Through the value reader: probe, read, render.
    system.add_value(kKey, {"Value", type, data});
    host::RegKey key = 0;
    Require(system.RegOpenKeyA(host::kHkeyLocalMachine, kKey, &key) == host::kErrorSuccess);
    std::string name, data_text = "unset";
    std::vector<std::uint8_t> read;
    std::int32_t read_type = 0;
    Require(Module1::Enum_Reg_Value(system, key, 0, name, read, read_type, data_text));
    Require(name == "Value" && read == data && read_type == type && data_text == text);
    Require(!Module1::Enum_Reg_Value(system, key, 1, name, read, read_type, data_text));
    system.RegCloseKey(key);
    return 0;
}
