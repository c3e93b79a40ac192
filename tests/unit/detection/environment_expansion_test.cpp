// The one %NAME% expander of the Linux program and the fakes: what it
// replaces, what it keeps, and where it stops as Windows does.
#include <gtest/gtest.h>

#include <string>

#include "host/engine/environment_expansion.h"

namespace {

const host::Variable_Lookup kLookup = [](const std::string& name) -> std::optional<std::string> {
    if (name == "WINDIR") return std::string("C:\\windows");
    if (name == "EMPTY") return std::string();
    if (name == "BIG") return std::string(20000, 'b');
    if (name == "X") return std::string("xx");
    return std::nullopt;
};

TEST(EnvironmentExpansion, ExpandsKnownReferencesAndKeepsUnknownOnes) {
    struct Case {
        const char* source;
        const char* expanded;
    } cases[] = {
        {"%WINDIR%\\system32", "C:\\windows\\system32"},
        {"a%EMPTY%b", "ab"},
        {"%NOPE%", "%NOPE%"},
        {"100% sure", "100% sure"},
        {"%NOPE%WINDIR%", "%NOPEC:\\windows"},  // an unknown name is read again from its second '%'
        {"%%", "%%"},
        {"%WINDIR", "%WINDIR"},
        {"%X%%X%", "xxxx"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::Expand_References(c.source, kLookup), c.expanded) << c.source;
}

TEST(EnvironmentExpansion, StopsAt32KibOfResultLikeWindows) {
    struct Case {
        std::string source;
        std::size_t length;  // 0: the expansion fails
    } cases[] = {
        {std::string(host::kExpansionLimit - 1, 'a'), host::kExpansionLimit - 1},  // with its NUL, just fits
        {std::string(host::kExpansionLimit, 'a'), 0},
        {std::string(40000, 'a'), 0},
        {"%BIG%", 20000},
        {"%BIG%%BIG%", 0},
        {std::string(40000, '%'), 0},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> expanded = host::Expand_References(c.source.c_str(), kLookup);
        EXPECT_EQ(expanded ? expanded->size() : 0u, c.length) << c.source.substr(0, 12);
        EXPECT_EQ(host::Expand_Environment(c.source.c_str(), nullptr, 0, kLookup),
                  c.length == 0 ? 0u : c.length + 1);
    }
}

TEST(EnvironmentExpansion, ManyReferencesToALongValueStopAtTheLimit) {
    // 900 KB of "%X%" whose value grows the text: bounded work, a failure.
    std::string source;
    for (int i = 0; i < 300000; ++i) source += "%X%";
    EXPECT_FALSE(host::Expand_References(source.c_str(), [](const std::string&) {
                     return std::optional<std::string>(std::string(4000, 'v'));
                 }).has_value());
}

TEST(EnvironmentExpansion, ReportsTheSizeNeededWhenTheBufferIsShort) {
    const host::Variable_Lookup lookup = [](const std::string&) { return std::string(10, 'x'); };
    char buffer[8] = "unused";
    EXPECT_EQ(host::Expand_Environment("%A%", buffer, sizeof buffer, lookup), 11u);
    EXPECT_STREQ(buffer, "unused");
    char big[16];
    EXPECT_EQ(host::Expand_Environment("%A%", big, sizeof big, lookup), 11u);
    EXPECT_STREQ(big, "xxxxxxxxxx");
    EXPECT_EQ(host::Expand_Environment(nullptr, big, sizeof big, lookup), 0u);
}

}  // namespace
