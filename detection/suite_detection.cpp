#include "detection/suite_detection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detection/registry_reader.h"

namespace {

// The first two characters, or the whole text when it is shorter.
bool Starts_With_Two(const std::string& text, std::string_view two) { return text.substr(0, 2) == two; }

// Opens the key, walks its values with Enum_Reg_Value, applying `test` to the
// name and rendered text of every value read (failed reads included), and
// closes the key. The stop condition is looked at only after a read of index
// 1 or higher, so a match at index 0 is answered after one more read.
template <typename Test, typename Done>
bool Walk_Key(host::System& system, const char* key_path, Test test, Done done) {
    host::RegKey key = 0;
    if (system.RegOpenKeyA(host::kHkeyLocalMachine, key_path, &key) != host::kErrorSuccess) {
        return false;
    }

    std::int32_t index = 0;
    std::string Value_Name;
    std::vector<std::uint8_t> Value_Data;
    std::int32_t Value_Type = 0;
    std::string Data_Text;
    bool answer = false;

    bool more = Module1::Enum_Reg_Value(system, key, index, Value_Name, Value_Data, Value_Type, Data_Text);
    test(Value_Name, Data_Text);
    while (more) {
        ++index;
        Value_Name.clear();
        Value_Type = 0;
        more = Module1::Enum_Reg_Value(system, key, index, Value_Name, Value_Data, Value_Type, Data_Text);
        test(Value_Name, Data_Text);
        if (done()) {
            more = false;
            answer = true;
        } else {
            answer = false;
        }
    }

    system.RegCloseKey(key);
    return answer;
}

}  // namespace

bool HWG2009_Detection(host::System& system) {
    bool name_flag = false;
    bool version_flag = false;
    return Walk_Key(
        system, "SOFTWARE\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}",
        [&](const std::string& name, const std::string& text) {
            if (name == "PRODUCTNAME" && text == "Halvex Web Guard") name_flag = true;
            if (name == "PRODUCTVERSION" && Starts_With_Two(text, "16")) version_flag = true;
        },
        [&] { return name_flag && version_flag; });
}

bool HWG2008_Detection(host::System& system) {
    bool found_flag = false;
    return Walk_Key(
        system, "SOFTWARE\\Orvanta\\HWGOEM",
        [&](const std::string& name, const std::string& text) {
            if (name == "version" && Starts_With_Two(text, "15")) found_flag = true;
        },
        [&] { return found_flag; });
}

Gate_Decision Installed_Suite_Gate(host::System& system) {
    if (HWG2008_Detection(system)) return Gate_Decision::Show;
    if (!HWG2009_Detection(system)) return Gate_Decision::Show;
    return Gate_Decision::Stay_Hidden;
}
