// Pure services of the Linux host: locale ids, and how a Windows command
// line is split and mapped.
#include <gtest/gtest.h>

#include "host/linux/command_line.h"
#include "host/linux/locale_id.h"

namespace {

using linux_host::Locale_Id_For;
using Args = std::vector<std::string>;

// The codeset after '.' and a modifier after '@' do not change the id. An unknown territory falls
// back to its language, as fr_ZZ does, and C, POSIX, empty and unknown names all give 1033.
TEST(LocaleId, MapsThePosixLocaleOfCharacterHandling) {
    struct Case {
        const char* locale;
        std::int32_t id;
    } cases[] = {
        {"ja_JP.UTF-8", 1041},
        {"ja_JP.eucJP", 1041},
        {"zh_TW.UTF-8", 1028},
        {"zh_CN.GB18030", 2052},
        {"zh_HK.UTF-8", 3076},
        {"en_US.UTF-8", 1033},
        {"de_DE@euro", 1031},
        {"C", 1033},
        {"POSIX", 1033},
        {"C.UTF-8", 1033},
        {"", 1033},
        {"xx_YY", 1033},
        {"ja", 1041},
        {"fr_ZZ.UTF-8", 1036},
        {"pt_BR", 1046},
        {"zh_SG.UTF-8", 4100},
    };
    // Shown after a failed expectation, so the output names the locale that broke.
    for (const Case& c : cases) EXPECT_EQ(Locale_Id_For(c.locale), c.id) << c.locale;
}

// Each variable is unset in turn, so the next one down decides. With none set the id is 1033, as
// for C.
TEST(LocaleId, LcAllComesBeforeLcCtypeBeforeLang) {
    ::setenv("LANG", "zh_TW.UTF-8", 1);
    ::setenv("LC_CTYPE", "zh_CN.UTF-8", 1);
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(linux_host::Environment_Locale_Id(), 1041);
    ::unsetenv("LC_ALL");
    EXPECT_EQ(linux_host::Environment_Locale_Id(), 2052);
    ::unsetenv("LC_CTYPE");
    EXPECT_EQ(linux_host::Environment_Locale_Id(), 1028);
    ::unsetenv("LANG");
    EXPECT_EQ(linux_host::Environment_Locale_Id(), 1033);
}

// Split_Command_Line splits on spaces and tabs outside quotes. Backslashes count only before a
// quotation mark: 2n backslashes give n and the mark quotes, while 2n+1 give n and a literal mark.
TEST(CommandLine, SplitsAsWindowsProgramsDo) {
    struct Case {
        const char* line;
        Args args;
    } cases[] = {
        {"explorer \"http://h/jp/a.asp\"", {"explorer", "http://h/jp/a.asp"}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a\\\\\\\"b", {"a\\\"b"}},    // 3 backslashes and a mark: one backslash, a literal mark
        {"a\\\\\"b c\"", {"a\\b c"}},  // 2 backslashes and a mark: one backslash, quoting
        {"a\\b\\\\c", {"a\\b\\\\c"}},  // backslashes not before a mark are literal
        {"\"a\"\"b\"", {"a\"b"}},      // "" inside quotes is a literal mark
        {"\"open", {"open"}},          // an unclosed quote runs to the end
        {"", {}},
    };
    // Shown after a failed expectation, so the output names the command line that broke.
    for (const Case& c : cases) EXPECT_EQ(linux_host::Split_Command_Line(c.line), c.args) << c.line;
}

// Only explorer, in any case and with or without .EXE, followed by exactly one http or https
// address with a host, becomes xdg-open. Everything else gives an empty command.
TEST(CommandLine, OnlyExplorerWithAWebAddressBecomesTheDesktopOpener) {
    struct Case {
        Args windows;
        Args native;
    } cases[] = {
        {{"explorer", "http://www.halvex.com/jp/Halvex2009.asp"},
         {"xdg-open", "http://www.halvex.com/jp/Halvex2009.asp"}},
        {{"EXPLORER.EXE", "https://h"}, {"xdg-open", "https://h"}},
        {{"explorer", "http://www.halvex.com"}, {"xdg-open", "http://www.halvex.com"}},
        {{"explorer", "file:///etc/passwd"}, {}},
        {{"explorer", "--help"}, {}},
        {{"explorer", "http://"}, {}},
        {{"explorer", "http://h", "extra"}, {}},
        {{"sh", "-c", "id"}, {}},
        {{"explorer"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(linux_host::Native_Command(c.windows), c.native);
}

}  // namespace
