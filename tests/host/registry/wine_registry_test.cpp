// Wine's registry file read back through the RegOpenKeyA / RegEnumValueA /
// RegCloseKey contract.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/linux/registry/wine_registry.h"

namespace {

using linux_host::WineRegistry;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// The parser requires this first line exactly; NeedsTheHeader shows that text without it, with
// another version, or with characters after the "2" yields no keys. Every registry text in this
// file therefore starts with it.
const std::string kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";

// Copies the characters as they are. Combined with an s-suffixed literal, embedded and trailing
// NULs survive, so B("v\0"s) is the two bytes 'v', 0. That is how the expected data below spells
// out the terminator the parser appends to strings.
Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

// `number` between `before` and `after`.
std::string Key_Name(int number, std::string_view before, std::string_view after = "") {
    // For example, Key_Name(7, "[K", "]\n") gives "[K7]\n". The same helper writes key lines into
    // a text and builds the names used to look them up.
    std::string name(before);
    name += std::to_string(number);
    name += after;
    return name;
}

// The one value of key "T" in `lines`.
WineRegistry::Value Only_Value(const std::string& lines) {
    // Puts the line under a single key "[T]" with a number after the bracket, so each case tests
    // only the value parser. On failure it returns a default Value after ADD_FAILURE, so the
    // caller's checks fail instead of reading front() of a missing list.
    const WineRegistry registry = WineRegistry::parse(kHeader + "[T] 1700000000\n" + lines + "\n");
    const auto* values = registry.values_of("T");
    if (values == nullptr || values->size() != 1) {
        ADD_FAILURE() << "no single value in: " << lines;
        return {};
    }
    return values->front();
}

// The type numbers come from the form of the line, as the cases show. A quoted string is 1 and
// gains a NUL. str(n) gives type n. dword is 4, little-endian, so 0000002a becomes 2a 00 00 00.
// hex is 3, and hex(n) is n with hex-digit type codes (b is 11). "@" names the default value with
// an empty name.
TEST(WineRegistryParseTest, ReadsEachFormOfValue) {
    struct Case {
        std::string line;
        std::string name;
        std::int32_t type;
        Bytes data;
    };
    // str(7) keeps its own NULs and adds one more, so "a\0b\0" ends in two. The str(0) case shows
    // a string type outside 1, 2 and 7 stored as two bytes per character with a two-byte
    // terminator. An odd trailing byte of hex(1) is dropped, and empty hex of either kind gives
    // empty data.
    const std::vector<Case> cases = {
        {R"("PRODUCTNAME"="Halvex Web Guard")", "PRODUCTNAME", 1, B("Halvex Web Guard\0"s)},
        {R"(@="default")", "", 1, B("default\0"s)},
        {R"("e"=str(2):"%HWG_NOPE%\\bin")", "e", 2, B("%HWG_NOPE%\\bin\0"s)},
        {R"("m"=str(7):"a\0b\0")", "m", 7, B("a\0b\0\0"s)},
        {R"("d"=dword:0000002a)", "d", 4, {0x2A, 0, 0, 0}},
        {R"("d"=dword:ffffffff)", "d", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {R"("b"=hex:0a,ff,00)", "b", 3, {0x0A, 0xFF, 0x00}},
        {R"("b"=hex:)", "b", 3, {}},
        {R"("big"=hex(5):00,00,00,2a)", "big", 5, {0, 0, 0, 0x2A}},
        {R"("q"=hex(b):01,00,00,00,00,00,00,00)", "q", 11, {1, 0, 0, 0, 0, 0, 0, 0}},
        // String types written as hex hold UTF-16LE; they come back as ANSI bytes.
        {R"("s"=hex(2):41,00,25,00,00,00)", "s", 2, B("A%\0"s)},
        {R"("odd"=hex(1):41,00,42)", "odd", 1, B("A")},
        {R"("z"=hex(1):)", "z", 1, {}},
        {R"("x"=str(0):"ab")", "x", 0, {'a', 0, 'b', 0, 0, 0}},
        {"\"spaced\" = \"v\"", "spaced", 1, B("v\0"s)},
    };
    // Each line is parsed as its own registry through Only_Value. SCOPED_TRACE prints the source
    // line with any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const WineRegistry::Value value = Only_Value(c.line);
        EXPECT_EQ(value.name, c.name);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.data);
    }
}

// Escape rules, traced from the cases. \x takes up to four hex digits, so \x00e9x reads 00e9 and
// keeps the 'x'. Octal takes up to three digits, so \0 before 'x' is a NUL and \012 is a newline.
// An unknown escape, or \x with no digits, drops just the backslash. Code points are written as
// Windows-1252 bytes, and those with no byte there become '?'.
TEST(WineRegistryParseTest, DecodesEscapesAndConvertsToWindows1252) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(a\\b\"c)", "a\\b\"c"},
        {R"(\n\r\t\a\b\e\f\v)", "\n\r\t\a\b\x1b\f\v"},
        {R"(1\0x\0123\101)", "1\0x\n3A"s},
        {R"(Caf\xe9)", "Caf\xe9"},
        {R"(\x00e9x)", "\xe9x"},  // four digits when a hex letter follows
        {R"(\x20ac \x201c\x201d)", "\x80 \x93\x94"},
        {R"(\x81\x80\x9f\x100\x3a9)", "\x81????"},
        {R"(\xd83d\xde00)", "??"},                     // a surrogate pair: one '?' each
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xe9 \x80"},  // UTF-8 in the file
        {"Caf\xe9", "Caf\xe9"},                        // a byte that is not UTF-8 stands for itself
        {R"(\q\x)", "qx"},
    };
    for (const auto& [escaped, ansi] : cases) {
        SCOPED_TRACE(escaped);
        // The same escaped text is used for the value name (after an "n") and for its string data.
        // This checks that both go through one decoding; only the data gains the terminating NUL.
        const WineRegistry::Value value = Only_Value("\"n" + escaped + "\"=\"" + escaped + "\"");
        EXPECT_EQ(value.name, "n" + ansi);
        EXPECT_EQ(value.data, B(ansi + '\0'));
    }
}

// A trailing backslash after hex bytes joins the next line, even when that backslash is followed
// by CRLF. The next line's leading spaces or tab are skipped, so the bytes run 0..5. The value
// line after the continuation is still parsed on its own.
TEST(WineRegistryParseTest, JoinsHexContinuationLines) {
    const WineRegistry registry = WineRegistry::parse(
        kHeader + "[T]\n\"long\"=hex:00,01,02,\\\n  03,04,\\\r\n\t05\n\"after\"=dword:00000001\n");
    const auto* values = registry.values_of("T");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ((*values)[0].data, (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ((*values)[1].name, "after");
}

// In the file, key separators are written as doubled backslashes, while lookups use single ones.
// Matching ignores case, including the hex letters of the braced name. "#time=" lines inside a key
// are skipped, and "\\[" in a key line decodes to "[".
TEST(WineRegistryParseTest, KeysCompareWithoutCaseAndParentsExist) {
    const WineRegistry registry = WineRegistry::parse(
        kHeader +
        "[Software\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1700000000\n"
        "#time=1da0b7f2c4e6a10\n"
        "\"PRODUCTNAME\"=\"Halvex Web Guard\"\n"
        "[Software\\\\Odd\\[1\\]] 1700000000\n"
        "\"v\"=\"1\"\n");
    const auto* values = registry.values_of("SOFTWARE\\HALVEX\\{5e2a7b31-94c6-4d0f-b8e3-2a61c7d9f054}");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().name, "PRODUCTNAME");
    // This intermediate key has no line of its own, yet it exists with an empty value list,
    // because it is a parent of the key that does.
    ASSERT_NE(registry.values_of("software\\halvex"), nullptr);
    EXPECT_TRUE(registry.values_of("software\\halvex")->empty());
    EXPECT_NE(registry.values_of("Software\\Odd[1]"), nullptr);
    EXPECT_EQ(registry.values_of("Software\\Halvex\\Other"), nullptr);
}

// "[t]" reopens "T", since key names fold case. The later "A" takes over slot 0 of "a", with its
// own spelling and type, and "b" stays second. The empty "[U]" in between changes nothing for T.
TEST(WineRegistryParseTest, RepeatedValueNameReplacesInPlace) {
    const WineRegistry registry = WineRegistry::parse(
        kHeader + "[T]\n\"a\"=\"1\"\n\"b\"=\"2\"\n[U]\n[t]\n\"A\"=dword:00000003\n");
    const auto* values = registry.values_of("T");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ((*values)[0].name, "A");
    EXPECT_EQ((*values)[0].type, 4);
    EXPECT_EQ((*values)[1].name, "b");
}

// Each malformed line is dropped on its own. v2 has nine digits, v3 a space, v4 a non-hex digit,
// v5 no comma, v6 an unreadable type, v7 no colon, v8 an unknown type and v9 no "=". A value
// before any key is ignored. "[broken key" ends the current key, so "lost" belongs nowhere. v10 is
// dropped because its continuation reaches the end of the file.
TEST(WineRegistryParseTest, SkipsMalformedLinesAndKeepsTheRest) {
    const WineRegistry registry = WineRegistry::parse(
        kHeader +
        "\"before any key\"=\"x\"\n"
        "[T] 1\n"
        "\"unterminated=\"x\n"
        "\"v1\"=\"unterminated\n"
        "\"v2\"=dword:123456789\n"
        "\"v3\"=dword:12 34\n"
        "\"v4\"=hex:0g,01\n"
        "\"v5\"=hex:01 02\n"
        "\"v6\"=hex(zz):01\n"
        "\"v7\"=str(2)\"x\"\n"
        "\"v8\"=wat:1\n"
        "\"v9\"\n"
        "garbage line\n"
        "\"good\"=\"yes\"\n"
        "[broken key\n"
        "\"lost\"=\"under a broken key\"\n"
        "[T]\n"
        "\"v10\"=hex:01,\\\n");  // a continuation at the end of the file
    const auto* values = registry.values_of("T");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().name, "good");
    EXPECT_EQ(registry.key_count(), 2u);  // the root and T
}

// Text with a missing header, version 1, empty text, or a header with trailing characters gives a
// registry where even "T" is absent. A CRLF after the header and after key lines is accepted.
TEST(WineRegistryParseTest, NeedsTheHeader) {
    for (const std::string& text : {"[T]\n\"a\"=\"1\"\n"s, "WINE REGISTRY Version 1\n[T]\n\"a\"=\"1\"\n"s,
                                    ""s, "WINE REGISTRY Version 2x\n[T]\n"s}) {
        EXPECT_EQ(WineRegistry::parse(text).values_of("T"), nullptr) << text;
    }
    EXPECT_NE(WineRegistry::parse("WINE REGISTRY Version 2\r\n[T]\r\n").values_of("T"), nullptr);
}

// Every prefix of a valid text is parsed, including the empty one and cuts in the middle of an
// escape or a continuation.
TEST(WineRegistryParseTest, SurvivesTruncationAndGarbage) {
    const std::string text = kHeader +
                             "[Software\\\\A] 1700000000\n\"s\"=str(7):\"a\\0b\\0\"\n"
                             "\"h\"=hex:01,02,\\\n  03\n\"n\\x41\"=\"\\x263a\\101\"\n@=dword:00000001\n";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        WineRegistry::parse(std::string_view(text).substr(0, cut));
    }
    // A fixed seed makes every round repeat the same inputs from run to run.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = text;
        for (int i = 0; i < 8; ++i) {
            // Eight random positions are overwritten with random bytes. text is never empty, so
            // the modulo is defined.
            mutated[static_cast<std::size_t>(random()) % mutated.size()] = static_cast<char>(byte(random));
        }
        // Random garbage of 0 to 199 bytes, placed after a valid header so the parser gets past
        // the first line.
        std::string garbage(static_cast<std::size_t>(random() % 200), '\0');
        for (char& c : garbage) c = static_cast<char>(byte(random));
        for (const std::string& input : {mutated, kHeader + garbage}) {
            WineRegistry registry = WineRegistry::parse(input);
            host::RegKey key = 0;
            // Mutation may have destroyed the key or its path; then open fails and the round has
            // nothing to enumerate.
            if (registry.open(host::kHkeyLocalMachine, "Software\\A", &key) != 0) continue;
            char name[256];
            std::uint8_t data[64];
            // Indexes past the end and names or data too big for the fixed buffers are all reached
            // here. The results are ignored, because only the absence of a crash or sanitizer
            // report is checked.
            for (std::uint32_t index = 0; index < 8; ++index) {
                std::uint32_t capacity = sizeof name;
                std::uint32_t size = sizeof data;
                std::int32_t type = 0;
                registry.enum_value(key, index, name, &capacity, &type, data, &size);
            }
            registry.close(key);
        }
    }
    SUCCEED() << "no crash and no sanitizer report";
}

// Values are read from a key's own lines when the key is first asked for;
// the keys around it must not change what it holds.
TEST(WineRegistryLazyTest, MalformedLinesOfOneKeyLeaveTheOthersAlone) {
    // A's bad string is dropped. The hex for "h" fails at "zz" before its backslash, so it takes
    // no continuation, and the "  01" line is then skipped as garbage. "[C" has no closing
    // bracket, so C never exists. D's continuation joins 01 and 02.
    const WineRegistry registry = WineRegistry::parse(
        kHeader +
        "[A]\n"
        "\"bad\"=\"unterminated\n"
        "\"h\"=hex:zz,\\\n"
        "  01\n"
        "\"a\"=\"1\"\n"
        "[B]\n"
        "\"b\"=dword:00000002\n"
        "[C\n"  // a broken key line: what follows belongs to no key
        "\"lost\"=\"x\"\n"
        "[D]\n"
        "\"d\"=hex:01,\\\n"
        "  02\n");
    // B is asked for first, before A's broken lines are read. A is checked last, to show that
    // reading it later leaves only its own "a".
    ASSERT_NE(registry.values_of("B"), nullptr);
    ASSERT_EQ(registry.values_of("B")->size(), 1u);
    EXPECT_EQ(registry.values_of("B")->front().data, (Bytes{2, 0, 0, 0}));
    ASSERT_NE(registry.values_of("D"), nullptr);
    ASSERT_EQ(registry.values_of("D")->size(), 1u);
    EXPECT_EQ(registry.values_of("D")->front().data, (Bytes{1, 2}));
    ASSERT_NE(registry.values_of("A"), nullptr);
    ASSERT_EQ(registry.values_of("A")->size(), 1u);
    EXPECT_EQ(registry.values_of("A")->front().name, "a");
    EXPECT_EQ(registry.values_of("C"), nullptr);
    EXPECT_EQ(registry.key_count(), 4u);  // the root, A, B and D
}

// A "\" at the end of hex bytes takes the next line whatever it holds, a
// "[" line too; hex bytes that fail before their "\" take nothing.
TEST(WineRegistryLazyTest, ContinuedLineIsNoKeyLine) {
    // The "\" after h's hex swallows the "[Taken]" line as hex text; that fails, so h is dropped
    // and "x" lands in A. g fails at "zz" before its backslash, so "[Kept]" stays a key line.
    // After q's closing quote, a backslash starts no continuation.
    const WineRegistry registry = WineRegistry::parse(
        kHeader +
        "[A]\n"
        "\"h\"=hex:01,\\\n"
        "[Taken]\n"
        "\"x\"=\"1\"\n"
        "\"g\"=hex:01,zz,\\\n"
        "[Kept]\n"
        "\"y\"=\"2\"\n"
        "\"q\"=\"ends in \\\\\"\\\n"  // a string ending in a backslash, then a "\"
        "[AlsoKept]\n");
    EXPECT_EQ(registry.values_of("Taken"), nullptr);
    ASSERT_NE(registry.values_of("A"), nullptr);
    ASSERT_EQ(registry.values_of("A")->size(), 1u);
    EXPECT_EQ(registry.values_of("A")->front().name, "x");
    ASSERT_NE(registry.values_of("Kept"), nullptr);
    ASSERT_EQ(registry.values_of("Kept")->size(), 2u);
    EXPECT_EQ(registry.values_of("Kept")->front().name, "y");
    EXPECT_EQ(registry.values_of("Kept")->back().data,
              B("ends in \\\0"s));  // what follows the string is left
    EXPECT_NE(registry.values_of("AlsoKept"), nullptr);
}

// "#arch=win64" counts only where no key is current. That holds before the first key, even with
// leading spaces and a CRLF, and after a broken key line. Inside [T] it is ignored, and a trailing
// space stops the match.
TEST(WineRegistryLazyTest, ArchLineCountsOutsideKeysOnly) {
    EXPECT_TRUE(WineRegistry::parse("WINE REGISTRY Version 2\n  #arch=win64\r\n[T]\n").win64());
    EXPECT_TRUE(WineRegistry::parse(kHeader + "[T]\n[broken\n#arch=win64\n").win64());
    EXPECT_FALSE(WineRegistry::parse(kHeader + "[T]\n#arch=win64\n").win64());
    EXPECT_FALSE(WineRegistry::parse(kHeader + "#arch=win64 \n").win64());
}

// Two opens of the same key with different case give distinct handles, and each enumerates the
// values in file order. Null type, data and size pointers are accepted when only the name is
// wanted.
TEST(WineRegistryLazyTest, OpeningAKeyTwice) {
    WineRegistry registry = WineRegistry::parse(kHeader +
                                                "[Software\\\\T]\n\"a\"=\"1\"\n\"b\"=dword:00000002\n");
    host::RegKey first = 0;
    host::RegKey second = 0;
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "Software\\T", &first), 0);
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "SOFTWARE\\t", &second), 0);
    EXPECT_NE(first, second);
    for (const host::RegKey key : {first, second}) {
        for (std::uint32_t index = 0; index < 2; ++index) {
            char name[8];
            std::uint32_t capacity = sizeof name;
            ASSERT_EQ(registry.enum_value(key, index, name, &capacity, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(std::string(name), index == 0 ? "a" : "b");
        }
    }
    // Closing the first handle leaves the second usable. Index 2 is one past the two values, so it
    // answers kErrorNoMoreItems.
    EXPECT_EQ(registry.close(first), 0);
    char name[8];
    std::uint32_t capacity = sizeof name;
    EXPECT_EQ(registry.enum_value(second, 1, name, &capacity, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(registry.enum_value(second, 2, name, &capacity, nullptr, nullptr, nullptr),
              host::kErrorNoMoreItems);
    EXPECT_EQ(registry.close(second), 0);
}

TEST(WineRegistryLazyTest, ValuesOfBeforeAndAfterOpen) {
    std::string text = kHeader + "[Software\\\\T]\n\"a\"=\"1\"\n[Software\\\\U]\n\"u\"=\"2\"\n";
    // Forty extra keys, each with one dword value, so that lookups after T parse many other keys.
    for (int i = 0; i < 40; ++i) text += Key_Name(i, "[K", "]\n\"k\"=dword:00000001\n");
    WineRegistry registry = WineRegistry::parse(text);
    const auto* before = registry.values_of("software\\t");
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->size(), 1u);

    host::RegKey key = 0;
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "Software\\T", &key), 0);
    // Opening the key must not re-parse it or move its values. The pointer handed out before open
    // is the one values_of returns after.
    EXPECT_EQ(registry.values_of("Software\\T"), before);
    // Many other keys looked up after it (more than are compared line by
    // line) leave what was handed out in place.
    for (int i = 0; i < 40; ++i) {
        const auto* values = registry.values_of(Key_Name(i, "K"));
        ASSERT_NE(values, nullptr) << i;
        EXPECT_EQ(values->size(), 1u);
    }
    host::RegKey other = 0;
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "Software\\U", &other), 0);
    EXPECT_EQ(registry.values_of("Software\\T"), before);
    EXPECT_EQ(before->front().name, "a");
    EXPECT_EQ(before->front().data, B("1\0"s));
    char name[8];
    std::uint32_t capacity = sizeof name;
    ASSERT_EQ(registry.enum_value(key, 0, name, &capacity, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), "a");

    // A key first opened, then asked for.
    WineRegistry fresh = WineRegistry::parse(text);
    // The reverse order: open reads U's values first, and values_of then finds them already there.
    ASSERT_EQ(fresh.open(host::kHkeyLocalMachine, "Software\\U", &key), 0);
    ASSERT_NE(fresh.values_of("Software\\U"), nullptr);
    EXPECT_EQ(fresh.values_of("Software\\U")->front().name, "u");
}

// Only whole path components make parent keys, so "Soft", "Suit" and "HalvexSuite" are absent, and
// so is a child of the deepest key. Leading, trailing and doubled backslashes in a lookup are
// ignored. key_count of 5 counts the root, Software, Halvex, Suite and Inner.
TEST(WineRegistryLazyTest, ParentKeysExistOnlyAtWholeComponents) {
    WineRegistry registry = WineRegistry::parse(kHeader +
                                                "[Software\\\\Halvex\\\\Suite\\\\Inner] 1\n\"v\"=\"1\"\n");
    for (const char* parent :
         {"Software", "software\\halvex", "Software\\Halvex\\Suite", "\\Software\\\\Halvex\\"}) {
        const auto* values = registry.values_of(parent);
        ASSERT_NE(values, nullptr) << parent;
        EXPECT_TRUE(values->empty()) << parent;
    }
    for (const char* missing : {"Soft", "Software\\Halvex\\Suit", "Software\\HalvexSuite", "Halvex",
                                "Software\\Halvex\\Suite\\Inner\\Deeper"}) {
        EXPECT_EQ(registry.values_of(missing), nullptr) << missing;
    }
    host::RegKey parent = 0;
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "Software\\Halvex", &parent), 0);
    char name[8];
    std::uint32_t capacity = sizeof name;
    EXPECT_EQ(registry.enum_value(parent, 0, name, &capacity, nullptr, nullptr, nullptr),
              host::kErrorNoMoreItems);
    host::RegKey inner = 0;
    // A relative path opens under the parent handle and ignores case. "Inner" directly under
    // Halvex skips a level, so it is not found.
    ASSERT_EQ(registry.open(parent, "suite\\INNER", &inner), 0);
    ASSERT_EQ(registry.enum_value(inner, 0, name, &capacity, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), "v");
    host::RegKey missing = 0;
    EXPECT_EQ(registry.open(parent, "Inner", &missing), host::kErrorFileNotFound);
    EXPECT_EQ(registry.key_count(), 5u);
}

// Key paths written with escapes name the same key as plain ones.
TEST(WineRegistryLazyTest, EscapedKeyPathsMatchPlainOnes) {
    // Escapes are decoded before keys are compared. "Esc\x41pe" and "escape" name one key, with a
    // then b in file order. The escaped separator in the Slash line splits the path as a doubled
    // backslash does, so Slash exists as a parent.
    const WineRegistry registry = WineRegistry::parse(kHeader +
                                                      "[Software\\\\Esc\\x41pe] 1\n\"a\"=\"1\"\n"
                                                      "[software\\\\escape] 1\n\"b\"=\"2\"\n"
                                                      "[Software\\x5cSlash\\\\Caf\\xe9] 1\n\"c\"=\"3\"\n"
                                                      "[Software\\\\Caf\xc3\xa9] 1\n\"d\"=\"4\"\n");
    const auto* escaped = registry.values_of("SOFTWARE\\ESCAPE");
    ASSERT_NE(escaped, nullptr);
    ASSERT_EQ(escaped->size(), 2u);
    EXPECT_EQ((*escaped)[0].name, "a");
    EXPECT_EQ((*escaped)[1].name, "b");
    EXPECT_NE(registry.values_of("Software\\Slash"), nullptr);
    ASSERT_NE(registry.values_of("Software\\Slash\\Caf\xe9"), nullptr);
    EXPECT_EQ(registry.values_of("Software\\Slash\\Caf\xe9")->front().name, "c");
    ASSERT_NE(registry.values_of("Software\\Caf\xe9"), nullptr);
    EXPECT_EQ(registry.values_of("Software\\Caf\xe9")->front().name, "d");
    EXPECT_EQ(registry.values_of("Software\\CAF\xe9")->front().name, "d");  // ASCII letters fold
    EXPECT_EQ(registry.key_count(), 6u);  // the root, Software, Escape, Slash, Slash\Café, Café
}

// Ten thousand keys, each with a #time line, a continued hex value and a default value. This
// checks that a key near the end is found, and that many lookups through the table agree with
// single opens.
TEST(WineRegistryLazyTest, LateKeyAmongTenThousand) {
    std::string text = kHeader;
    for (int i = 0; i < 10000; ++i) {
        text += "[Software\\\\Bulk\\\\Key" + std::to_string(i) + "] 1700000000\n#time=1d9a1b2c3d4e5f6\n";
        // The index dword is zero-padded to eight hex digits; for example, i = 9999 gives 9 and
        // "00000009".
        text += "\"index\"=dword:" + std::string(8 - std::to_string(i % 10).size(), '0') +
                std::to_string(i % 10) + "\n";
        text += "\"blob\"=hex:01,02,03,\\\n  04,05\n";
        text += "@=\"key " + std::to_string(i) + "\"\n\n";
    }
    WineRegistry registry = WineRegistry::parse(text);
    host::RegKey key = 0;
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "software\\bulk\\KEY9999", &key), 0);
    char name[16];
    std::uint8_t data[16];
    std::uint32_t capacity = sizeof name;
    std::uint32_t size = sizeof data;
    std::int32_t type = 0;
    // Index 2 is the "@" line, so the name comes back empty and the data is the string with its
    // NUL. Index 1 is the blob, whose continuation is joined into five bytes.
    ASSERT_EQ(registry.enum_value(key, 2, name, &capacity, &type, data, &size), 0);
    EXPECT_EQ(std::string(name), "");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "key 9999"s + '\0');
    capacity = sizeof name;
    size = sizeof data;
    ASSERT_EQ(registry.enum_value(key, 1, name, &capacity, &type, data, &size), 0);
    EXPECT_EQ(Bytes(data, data + size), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(registry.open(host::kHkeyLocalMachine, "software\\bulk\\KEY10000", &key),
              host::kErrorFileNotFound);
    // Then every key, by the table made for many lookups.
    for (int i = 9999; i >= 0; i -= 7) {
        // Every seventh key, counting down from the last one.
        const auto* values = registry.values_of("Software\\Bulk\\Key" + std::to_string(i));
        ASSERT_NE(values, nullptr) << i;
        ASSERT_EQ(values->size(), 3u) << i;
        EXPECT_EQ((*values)[0].data, (Bytes{static_cast<std::uint8_t>(i % 10), 0, 0, 0})) << i;
        EXPECT_EQ((*values)[2].data, B("key " + std::to_string(i) + '\0')) << i;
    }
    EXPECT_EQ(registry.values_of("Software\\Bulk\\Key10000"), nullptr);
    EXPECT_EQ(registry.key_count(), 10003u);  // the root, Software, Bulk and the keys
}

TEST(WineRegistryFileTest, UnreadableFileIsAnEmptyRegistry) {
    // A missing file does not make an error. It gives a registry holding just the root key, so
    // key_count is 1 and lookups find nothing.
    const WineRegistry registry = WineRegistry::load_file("/nonexistent/system.reg");
    EXPECT_EQ(registry.key_count(), 1u);
    EXPECT_EQ(registry.values_of("Software"), nullptr);
}

TEST(WineRegistryFileTest, LoadsAFile) {
    // The file is written into gtest's temporary directory. It is removed right after load_file
    // returns and before any lookup, so lookups do not need the file afterwards.
    const std::string path = ::testing::TempDir() + "wine_registry_test_system.reg";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string text = kHeader + "[Software\\\\Orvanta\\\\HWGOEM] 1\n\"version\"=\"15.0\"\n";
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    const WineRegistry registry = WineRegistry::load_file(path);
    std::remove(path.c_str());
    const auto* values = registry.values_of("SOFTWARE\\Orvanta\\HWGOEM");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().data, B("15.0\0"s));
}

// The Windows contract of the three calls.
class WineRegistryCallsTest : public ::testing::Test {
protected:
    // The fixture key in index order: "first" as a 3-character string. Then a 255-character name,
    // the longest that fits a 256-byte buffer with its NUL, and a 256-character one that cannot
    // fit. Then the default value as an empty string, and a hex(1) "A" with no NUL of its own.
    WineRegistry registry = WineRegistry::parse(kHeader +
                                                "[Software\\\\Test] 1\n"
                                                "\"first\"=\"abc\"\n"
                                                "\"" +
                                                std::string(255, 'n') +
                                                "\"=dword:00000001\n"
                                                "\"" +
                                                std::string(256, 'N') +
                                                "\"=hex:07\n"
                                                "@=\"\"\n"
                                                "\"nonul\"=hex(1):41,00\n");

    host::RegKey open_test_key() {
        host::RegKey key = 0;
        // EXPECT rather than ASSERT, because a helper returning a value cannot ASSERT; on failure,
        // key 0 is returned and later calls fail.
        EXPECT_EQ(registry.open(host::kHkeyLocalMachine, "software\\TEST", &key), 0);
        return key;
    }
};

TEST_F(WineRegistryCallsTest, OpenAndClose) {
    // A failed open leaves the output handle untouched, as the 0xDEAD check shows. A root handle
    // the registry does not know gives kErrorInvalidHandle.
    host::RegKey key = 0xDEAD;
    EXPECT_EQ(registry.open(host::kHkeyLocalMachine, "Software\\Missing", &key), host::kErrorFileNotFound);
    EXPECT_EQ(key, 0xDEADu);
    EXPECT_EQ(registry.open(0x1234, "Software", &key), host::kErrorInvalidHandle);

    const host::RegKey test = open_test_key();
    host::RegKey parent = 0;
    ASSERT_EQ(registry.open(host::kHkeyLocalMachine, "Software", &parent), 0);
    host::RegKey relative = 0;
    ASSERT_EQ(registry.open(parent, "Test", &relative), 0);
    EXPECT_NE(relative, test);

    // A second close of the same handle, and any enum on it, answer kErrorInvalidHandle. The
    // relative handle opened separately still reads "first".
    EXPECT_EQ(registry.close(test), 0);
    EXPECT_EQ(registry.close(test), host::kErrorInvalidHandle);
    char name[256];
    std::uint32_t capacity = 256;
    EXPECT_EQ(registry.enum_value(test, 0, name, &capacity, nullptr, nullptr, nullptr),
              host::kErrorInvalidHandle);
    EXPECT_EQ(registry.enum_value(relative, 0, name, &capacity, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), "first");
}

TEST_F(WineRegistryCallsTest, EnumeratesLikeWindows) {
    const host::RegKey key = open_test_key();
    struct Call {
        std::uint32_t index;
        std::uint32_t name_capacity;
        std::uint32_t data_capacity;
        std::int32_t result;
        std::uint32_t name_length_after;
        std::int32_t type_after;
        std::uint32_t size_after;
    };
    // Rules traced from the rows. On success the name capacity becomes the name length without its
    // NUL (5 for "first"). On kErrorMoreData it stays as passed, while type and size report the
    // value. An empty name still needs room for its NUL, so capacity 0 fails. kErrorNoMoreItems
    // writes none of the outputs.
    const Call calls[] = {
        {0, 0, 0, host::kErrorMoreData, 0, 1, 4},      // the probe
        {0, 256, 4, 0, 5, 1, 4},                       // the read
        {0, 256, 3, host::kErrorMoreData, 256, 1, 4},  // data too small
        {0, 5, 4, host::kErrorMoreData, 5, 1, 4},      // name needs its NUL
        {1, 256, 4, 0, 255, 4, 4},                     // the longest name that fits
        {2, 256, 1, host::kErrorMoreData, 256, 3, 1},  // a name of 256 characters
        {3, 0, 0, host::kErrorMoreData, 0, 1, 1},      // the default value, probed
        {3, 256, 1, 0, 0, 1, 1},                       // and read
        {5, 0, 0, host::kErrorNoMoreItems, 0, -7, 99},
    };
    for (const Call& c : calls) {
        // Index times 1000 plus capacity, e.g. 3256 for the default value read with 256, tells
        // apart rows with the same index.
        SCOPED_TRACE(c.index * 1000 + c.name_capacity);
        char name[256];
        std::uint8_t data[8];
        std::uint32_t capacity = c.name_capacity;
        std::uint32_t size = c.data_capacity;
        std::int32_t type = -7;
        // The end-of-list row passes 99 so that an untouched size can be seen.
        if (c.result == host::kErrorNoMoreItems) size = 99;
        EXPECT_EQ(registry.enum_value(key, c.index, name, &capacity, &type, data, &size), c.result);
        EXPECT_EQ(capacity, c.name_length_after);
        EXPECT_EQ(type, c.type_after);
        EXPECT_EQ(size, c.size_after);
    }
}

TEST_F(WineRegistryCallsTest, WritesNameAndDataAsWindowsDoes) {
    const host::RegKey key = open_test_key();
    char name[256];
    std::uint8_t data[8];

    std::uint32_t capacity = 256;
    std::uint32_t size = 8;
    // A 256-character name does not fit, so the call reports kErrorMoreData. Still, the first 255
    // characters and a NUL are written, and the one data byte, which fits, is copied too.
    ASSERT_EQ(registry.enum_value(key, 2, name, &capacity, nullptr, data, &size), host::kErrorMoreData);
    EXPECT_EQ(std::string(name, 256), std::string(255, 'N') + '\0');  // cut to fit, with a NUL
    EXPECT_EQ(data[0], 7);

    // A string without its own NUL gets one beyond its size when there is room.
    capacity = 256;
    // data[1] is preset to 0xEE, so the NUL written past the string can be seen, while the
    // reported size stays 1.
    size = 8;
    data[1] = 0xEE;
    ASSERT_EQ(registry.enum_value(key, 4, name, &capacity, nullptr, data, &size), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 'A');
    EXPECT_EQ(data[1], 0);
}

}  // namespace
