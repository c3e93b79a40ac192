// The Windows locale identifier of the environment's locale of character
// handling (LC_ALL, else LC_CTYPE, else LANG): ja_JP 1041, zh_TW 1028,
// zh_CN 2052, zh_HK 3076, en_US 1033; "C", "POSIX" and unknown names 1033.
#pragma once

#include <cstdint>
#include <string_view>

namespace linux_host {

std::int32_t Locale_Id_For(std::string_view posix_locale);
std::int32_t Environment_Locale_Id();

}  // namespace linux_host
