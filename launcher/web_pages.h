// The maker's web pages and the command lines that open them.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

// The one host name of every address the launcher opens.
inline constexpr const char* kSiteHost = "www.halvex.com";

// The product page's path for a locale: Taiwan, the People's Republic of
// China and Japan have their own pages, every other locale the default one.
const char* Product_Page_Path(std::int32_t lang_id);

// "explorer", a blank and the quoted address.
std::string Product_Page_Command(std::int32_t lang_id);
std::string Home_Page_Command();

}  // namespace launcher
