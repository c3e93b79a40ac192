#include "launcher/web_pages.h"

namespace launcher {

namespace {

std::string Explorer_Command(const std::string& address) { return "explorer \"" + address + "\""; }

std::string Site_Address() { return std::string("http://") + kSiteHost; }

}  // namespace

const char* Product_Page_Path(std::int32_t lang_id) {
    switch (lang_id) {
        case 1028: return "/tw/Halvex2009.asp";  // 0x0404 Chinese (Taiwan)
        case 2052: return "/cn/Halvex2009.asp";  // 0x0804 Chinese (PRC)
        case 1041: return "/jp/Halvex2009.asp";  // 0x0411 Japanese
        default: return "/Halvex2009.asp";
    }
}

std::string Product_Page_Command(std::int32_t lang_id) {
    return Explorer_Command(Site_Address() + Product_Page_Path(lang_id));
}

// The home page is the site address alone, with no slash after the host.
std::string Home_Page_Command() { return Explorer_Command(Site_Address()); }

}  // namespace launcher
