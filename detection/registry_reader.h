// Reads one value of an open registry key by its position and renders its
// data as text according to its registry type.
//
// Texts are byte strings in the system's ANSI code page: one char per byte,
// NUL bytes may lie inside. Nothing here keeps state between calls, writes to
// the registry or shows anything; the caller opens and closes the key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/system.h"

namespace Module1 {

// Reads the value at `Value_Index` of the open key `Key_Handle`: a probe for
// the data size, then the read. True when the value was read; then
// `Value_Name`, `Value_Data`, `Value_Type` and `Data_Text` hold it. After
// False the outputs are as follows:
//   probe refused (other than 0 or 234): Value_Data holds one byte; the rest
//     is unchanged;
//   read refused (other than 0): Value_Data has the probed size, Value_Name
//     is the whole 256-byte name buffer (not cut at its NUL), Value_Type what
//     the refused read left there; Data_Text is unchanged.
bool Enum_Reg_Value(host::System& system, host::RegKey Key_Handle, std::int32_t Value_Index,
                    std::string& Value_Name, std::vector<std::uint8_t>& Value_Data, std::int32_t& Value_Type,
                    std::string& Data_Text);

// The data as text: codes 1 and 2 the text up to its first NUL with
// environment references expanded; 3 "Type=Byte Array, Data=" and hex digits;
// 4 and 5 "Type=Long, Data=" and the number; 7 "Type=MultiString, Data=" and
// each entry followed by ", "; any other code empty text.
std::string Format_Reg_Data(host::System& system, const std::vector<std::uint8_t>& Data,
                            std::int32_t Data_Type);

// Every byte as one char; NUL bytes stay in the text.
std::string Bytes_To_String(const std::vector<std::uint8_t>& Data);

// The texts in front of all but the last NUL of the data: "a\0b\0\0" gives
// {"a", "b"}, "\0\0" gives {""}, "a\0b\0" gives {"a"}.
std::vector<std::string> Split_Multi_String(const std::vector<std::uint8_t>& Data);

// The 32-bit signed number the data's bytes hold, little-endian unless
// `Big_Endian`.
std::int32_t Bytes_To_Long(const std::vector<std::uint8_t>& Data, bool Big_Endian = false);

}  // namespace Module1
