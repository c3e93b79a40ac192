/*
 * Maps a POSIX locale name to a Windows locale identifier. Locale_Id_For trims the codeset and
 * modifier, lowercases the language and uppercases the territory, then tries the
 * language_TERRITORY pair in a fixed table, then the language alone, and finally falls back to
 * 1033. Environment_Locale_Id picks the first non-empty of LC_ALL, LC_CTYPE and LANG and runs it
 * through Locale_Id_For.
 */
#include "host/linux/locale_id.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace linux_host {

namespace {

// The answer for "C", "POSIX", unknown names and an empty environment.
constexpr std::int32_t kEnglishUnitedStates = 1033;

struct Entry {
    const char* name;  // language_TERRITORY, or a bare language for its main territory
    std::int32_t lcid;
};

// Windows locale identifiers for the language and territory pairs a medium is
// likely to meet; a language alone maps to its primary territory.
constexpr Entry kTable[] = {
    {"ar_SA", 1025}, {"bg_BG", 1026}, {"ca_ES", 1027}, {"zh_TW", 1028}, {"cs_CZ", 1029},  {"da_DK", 1030},
    {"de_DE", 1031}, {"el_GR", 1032}, {"en_US", 1033}, {"es_ES", 3082}, {"fi_FI", 1035},  {"fr_FR", 1036},
    {"he_IL", 1037}, {"hu_HU", 1038}, {"is_IS", 1039}, {"it_IT", 1040}, {"ja_JP", 1041},  {"ko_KR", 1042},
    {"nl_NL", 1043}, {"nb_NO", 1044}, {"pl_PL", 1045}, {"pt_BR", 1046}, {"ro_RO", 1048},  {"ru_RU", 1049},
    {"hr_HR", 1050}, {"sk_SK", 1051}, {"sq_AL", 1052}, {"sv_SE", 1053}, {"th_TH", 1054},  {"tr_TR", 1055},
    {"ur_PK", 1056}, {"id_ID", 1057}, {"uk_UA", 1058}, {"be_BY", 1059}, {"sl_SI", 1060},  {"et_EE", 1061},
    {"lv_LV", 1062}, {"lt_LT", 1063}, {"fa_IR", 1065}, {"vi_VN", 1066}, {"hi_IN", 1081},  {"ms_MY", 1086},
    {"zh_CN", 2052}, {"de_CH", 2055}, {"en_GB", 2057}, {"es_MX", 2058}, {"fr_BE", 2060},  {"it_CH", 2064},
    {"nl_BE", 2067}, {"nn_NO", 2068}, {"pt_PT", 2070}, {"sv_FI", 2077}, {"zh_HK", 3076},  {"de_AT", 3079},
    {"en_AU", 3081}, {"fr_CA", 3084}, {"zh_SG", 4100}, {"de_LU", 4103}, {"en_CA", 4105},  {"fr_CH", 4108},
    {"zh_MO", 5124}, {"en_NZ", 5129}, {"en_IE", 6153}, {"en_ZA", 7177}, {"en_IN", 16393}, {"ar", 1025},
    {"bg", 1026},    {"ca", 1027},    {"zh", 2052},    {"cs", 1029},    {"da", 1030},     {"de", 1031},
    {"el", 1032},    {"en", 1033},    {"es", 3082},    {"fi", 1035},    {"fr", 1036},     {"he", 1037},
    {"hu", 1038},    {"is", 1039},    {"it", 1040},    {"ja", 1041},    {"ko", 1042},     {"nl", 1043},
    {"nb", 1044},    {"no", 1044},    {"pl", 1045},    {"pt", 2070},    {"ro", 1048},     {"ru", 1049},
    {"hr", 1050},    {"sk", 1051},    {"sq", 1052},    {"sv", 1053},    {"th", 1054},     {"tr", 1055},
    {"uk", 1058},    {"sl", 1060},    {"et", 1061},    {"lv", 1062},    {"lt", 1063},     {"vi", 1066},
    {"hi", 1081},
};

// Linear search by exact, case-sensitive name; 0 means no match, since no entry has id 0.
std::int32_t Look_Up(const std::string& key) {
    for (const Entry& e : kTable)
        if (key == e.name) return e.lcid;
    return 0;
}

}  // namespace

std::int32_t Locale_Id_For(std::string_view posix_locale) {
    // language[_territory][.codeset][@modifier]
    const std::string_view base = posix_locale.substr(0, posix_locale.find_first_of(".@"));
    const auto underscore = base.find('_');
    std::string language(base.substr(0, underscore));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Without an underscore, as in "C", only the language lookup is tried.
    if (underscore != std::string_view::npos) {
        std::string territory(base.substr(underscore + 1));
        std::transform(territory.begin(), territory.end(), territory.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // "ja_jp" is normalised to "ja_JP", giving 1041; an unlisted pair such as "de_BE" misses
        // here and falls through to "de", giving 1031.
        if (const std::int32_t id = Look_Up(language + "_" + territory)) return id;
    }
    if (const std::int32_t id = Look_Up(language)) return id;
    return kEnglishUnitedStates;
}

std::int32_t Environment_Locale_Id() {
    // The order sets precedence: LC_ALL overrides LC_CTYPE, which overrides LANG.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty value counts as unset, so the next variable is tried.
        if (value != nullptr && *value != '\0') return Locale_Id_For(value);
    }
    return kEnglishUnitedStates;
}

}  // namespace linux_host
