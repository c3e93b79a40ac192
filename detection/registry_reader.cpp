#include "detection/registry_reader.h"

#include <algorithm>
#include <array>

namespace Module1 {

namespace {

constexpr std::uint32_t kNameBufferSize = 256;
constexpr std::size_t kExpansionRoom = 256;
// A misbehaving host that keeps asking for more room gets this many retries.
constexpr int kExpansionRetries = 4;

std::string Expand_Environment(host::System& system, const std::string& text) {
    std::vector<char> buffer(text.size() + kExpansionRoom, '\0');
    auto count = system.ExpandEnvironmentStringsA(text.c_str(), buffer.data(),
                                                  static_cast<std::uint32_t>(buffer.size()));
    // An expansion that needs more room is called again with the size it reported.
    for (int retry = 0; count > buffer.size() && retry < kExpansionRetries; ++retry) {
        buffer.assign(count, '\0');
        count = system.ExpandEnvironmentStringsA(text.c_str(), buffer.data(), count);
    }
    // A failing expansion (count 0), or one that never fits, gives empty text.
    if (count == 0 || count > buffer.size()) return {};
    return std::string(buffer.data(), count - 1);
}

}  // namespace

bool Enum_Reg_Value(host::System& system, host::RegKey Key_Handle, std::int32_t Value_Index,
                    std::string& Value_Name, std::vector<std::uint8_t>& Value_Data, std::int32_t& Value_Type,
                    std::string& Data_Text) {
    const auto index = static_cast<std::uint32_t>(Value_Index);

    // The probe passes an empty name with a capacity of 0 and the first byte of
    // a one-byte Value_Data with a capacity of 0; only the data size it writes
    // back is used.
    Value_Data.assign(1, 0);
    char empty_name[1] = {'\0'};
    std::uint32_t probe_name_capacity = 0;
    std::int32_t scratch_type = 0;
    std::uint32_t data_size = 0;
    std::int32_t result = system.RegEnumValueA(Key_Handle, index, empty_name, &probe_name_capacity,
                                               &scratch_type, Value_Data.data(), &data_size);
    if (result != host::kErrorSuccess && result != host::kErrorMoreData) return false;

    // A value with no data (size 0) is read and rendered as empty data, and the answer is True.
    Value_Data.assign(data_size, 0);
    std::uint8_t no_data = 0;
    std::uint8_t* data_buffer = Value_Data.empty() ? &no_data : Value_Data.data();

    std::array<char, kNameBufferSize> name_buffer{};
    std::uint32_t name_length = kNameBufferSize;
    result = system.RegEnumValueA(Key_Handle, index, name_buffer.data(), &name_length, &Value_Type,
                                  data_buffer, &data_size);
    if (result != host::kErrorSuccess) {
        Value_Name.assign(name_buffer.data(), name_buffer.size());
        return false;
    }
    // Value_Data keeps the probed size even when the read reports less.
    Value_Name.assign(name_buffer.data(), std::min(name_length, kNameBufferSize));
    Data_Text = Format_Reg_Data(system, Value_Data, Value_Type);
    return true;
}

std::string Format_Reg_Data(host::System& system, const std::vector<std::uint8_t>& Data,
                            std::int32_t Data_Type) {
    // Counters are as wide as the data: values of any size render completely.
    std::string text;
    switch (Data_Type) {
        case host::kRegSz:
        case host::kRegExpandSz: text = Expand_Environment(system, Bytes_To_String(Data)); break;
        case host::kRegBinary: {
            static constexpr char kHexDigits[] = "0123456789ABCDEF";
            text = "Type=Byte Array, Data=";
            text.reserve(text.size() + 2 * Data.size());
            for (std::uint8_t byte : Data) {
                text += kHexDigits[byte >> 4];
                text += kHexDigits[byte & 0x0F];
            }
            break;
        }
        case host::kRegDword:
        case host::kRegDwordBigEndian:
            text = "Type=Long, Data=" +
                   std::to_string(Bytes_To_Long(Data, Data_Type == host::kRegDwordBigEndian));
            break;
        case host::kRegMultiSz:
            text = "Type=MultiString, Data=";
            for (const std::string& entry : Split_Multi_String(Data)) {
                text += entry;
                text += ", ";
            }
            break;
        default:  // 0, 6 (link), 8 and above, negative codes
            break;
    }
    return text;
}

std::string Bytes_To_String(const std::vector<std::uint8_t>& Data) {
    return std::string(Data.begin(), Data.end());
}

std::vector<std::string> Split_Multi_String(const std::vector<std::uint8_t>& Data) {
    // Data with fewer than two NULs gives a list of zero entries.
    std::string rest = Bytes_To_String(Data);
    const auto nul_count = std::count(rest.begin(), rest.end(), '\0');
    std::vector<std::string> entries;
    if (nul_count < 2) return entries;
    entries.reserve(static_cast<std::size_t>(nul_count - 1));
    std::size_t start = 0;
    for (std::ptrdiff_t i = 0; i < nul_count - 1; ++i) {
        const std::size_t nul = rest.find('\0', start);
        entries.push_back(rest.substr(start, nul - start));
        start = nul + 1;
    }
    return entries;
}

std::int32_t Bytes_To_Long(const std::vector<std::uint8_t>& Data, bool Big_Endian) {
    // Code 4 is little-endian, code 5 big-endian. Data shorter than four bytes
    // reads as a shorter number of the same byte order (its missing high bytes
    // zero); longer data uses its first four bytes.
    const std::size_t count = std::min<std::size_t>(Data.size(), 4);
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (Big_Endian) {
            number = (number << 8) | Data[i];
        } else {
            number |= static_cast<std::uint32_t>(Data[i]) << (8 * i);
        }
    }
    return static_cast<std::int32_t>(number);
}

}  // namespace Module1
