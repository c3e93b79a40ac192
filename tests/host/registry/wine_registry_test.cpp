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

const std::string kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The one value of key "T" in `lines`.
WineRegistry::Value Only_Value(const std::string& lines) {
    const WineRegistry registry = WineRegistry::parse(kHeader + "[T] 1700000000\n" + lines + "\n");
    const auto* values = registry.values_of("T");
    if (values == nullptr || values->size() != 1) {
        ADD_FAILURE() << "no single value in: " << lines;
        return {};
    }
    return values->front();
}

TEST(WineRegistryParseTest, ReadsEachFormOfValue) {
    struct Case {
        std::string line;
        std::string name;
        std::int32_t type;
        Bytes data;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const WineRegistry::Value value = Only_Value(c.line);
        EXPECT_EQ(value.name, c.name);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.data);
    }
}

TEST(WineRegistryParseTest, DecodesEscapesAndConvertsToWindows1252) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(a\\b\"c)", "a\\b\"c"},
        {R"(\n\r\t\a\b\e\f\v)", "\n\r\t\a\b\x1b\f\v"},
        {R"(1\0x\0123\101)", "1\0x\n3A"s},
        {R"(Caf\xe9)", "Caf\xe9"},
        {R"(\x00e9x)", "\xe9x"},       // four digits when a hex letter follows
        {R"(\x20ac \x201c\x201d)", "\x80 \x93\x94"},
        {R"(\x81\x80\x9f\x100\x3a9)", "\x81????"},
        {R"(\xd83d\xde00)", "??"},     // a surrogate pair: one '?' each
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xe9 \x80"},  // UTF-8 in the file
        {"Caf\xe9", "Caf\xe9"},        // a byte that is not UTF-8 stands for itself
        {R"(\q\x)", "qx"},
    };
    for (const auto& [escaped, ansi] : cases) {
        SCOPED_TRACE(escaped);
        const WineRegistry::Value value = Only_Value("\"n" + escaped + "\"=\"" + escaped + "\"");
        EXPECT_EQ(value.name, "n" + ansi);
        EXPECT_EQ(value.data, B(ansi + '\0'));
    }
}

TEST(WineRegistryParseTest, JoinsHexContinuationLines) {
    const WineRegistry registry = WineRegistry::parse(
        kHeader + "[T]\n\"long\"=hex:00,01,02,\\\n  03,04,\\\r\n\t05\n\"after\"=dword:00000001\n");
    const auto* values = registry.values_of("T");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ((*values)[0].data, (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ((*values)[1].name, "after");
}

TEST(WineRegistryParseTest, KeysCompareWithoutCaseAndParentsExist) {
    const WineRegistry registry = WineRegistry::parse(
        kHeader +
        "[Software\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1700000000\n"
        "#time=1da0b7f2c4e6a10\n"
        "\"PRODUCTNAME\"=\"Halvex Web Guard\"\n"
        "[Software\\\\Odd\\[1\\]] 1700000000\n"
        "\"v\"=\"1\"\n");
    const auto* values =
        registry.values_of("SOFTWARE\\HALVEX\\{5e2a7b31-94c6-4d0f-b8e3-2a61c7d9f054}");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().name, "PRODUCTNAME");
    ASSERT_NE(registry.values_of("software\\halvex"), nullptr);
    EXPECT_TRUE(registry.values_of("software\\halvex")->empty());
    EXPECT_NE(registry.values_of("Software\\Odd[1]"), nullptr);
    EXPECT_EQ(registry.values_of("Software\\Halvex\\Other"), nullptr);
}

TEST(WineRegistryParseTest, RepeatedValueNameReplacesInPlace) {
    const WineRegistry registry =
        WineRegistry::parse(kHeader + "[T]\n\"a\"=\"1\"\n\"b\"=\"2\"\n[U]\n[t]\n\"A\"=dword:00000003\n");
    const auto* values = registry.values_of("T");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ((*values)[0].name, "A");
    EXPECT_EQ((*values)[0].type, 4);
    EXPECT_EQ((*values)[1].name, "b");
}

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

TEST(WineRegistryParseTest, NeedsTheHeader) {
    for (const std::string& text : {"[T]\n\"a\"=\"1\"\n"s, "WINE REGISTRY Version 1\n[T]\n\"a\"=\"1\"\n"s,
                                     ""s, "WINE REGISTRY Version 2x\n[T]\n"s}) {
        EXPECT_EQ(WineRegistry::parse(text).values_of("T"), nullptr) << text;
    }
    EXPECT_NE(WineRegistry::parse("WINE REGISTRY Version 2\r\n[T]\r\n").values_of("T"), nullptr);
}

TEST(WineRegistryParseTest, SurvivesTruncationAndGarbage) {
    const std::string text = kHeader +
                             "[Software\\\\A] 1700000000\n\"s\"=str(7):\"a\\0b\\0\"\n"
                             "\"h\"=hex:01,02,\\\n  03\n\"n\\x41\"=\"\\x263a\\101\"\n@=dword:00000001\n";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        WineRegistry::parse(std::string_view(text).substr(0, cut));
    }
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = text;
        for (int i = 0; i < 8; ++i) {
            mutated[static_cast<std::size_t>(random()) % mutated.size()] = static_cast<char>(byte(random));
        }
        std::string garbage(static_cast<std::size_t>(random() % 200), '\0');
        for (char& c : garbage) c = static_cast<char>(byte(random));
        for (const std::string& input : {mutated, kHeader + garbage}) {
            WineRegistry registry = WineRegistry::parse(input);
            host::RegKey key = 0;
            if (registry.open(host::kHkeyLocalMachine, "Software\\A", &key) != 0) continue;
            char name[256];
            std::uint8_t data[64];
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

TEST(WineRegistryFileTest, UnreadableFileIsAnEmptyRegistry) {
    const WineRegistry registry = WineRegistry::load_file("/nonexistent/system.reg");
    EXPECT_EQ(registry.key_count(), 1u);
    EXPECT_EQ(registry.values_of("Software"), nullptr);
}

TEST(WineRegistryFileTest, LoadsAFile) {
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
    WineRegistry registry = WineRegistry::parse(
        kHeader + "[Software\\\\Test] 1\n"
                  "\"first\"=\"abc\"\n"
                  "\"" + std::string(255, 'n') + "\"=dword:00000001\n"
                  "\"" + std::string(256, 'N') + "\"=hex:07\n"
                  "@=\"\"\n"
                  "\"nonul\"=hex(1):41,00\n");

    host::RegKey open_test_key() {
        host::RegKey key = 0;
        EXPECT_EQ(registry.open(host::kHkeyLocalMachine, "software\\TEST", &key), 0);
        return key;
    }
};

TEST_F(WineRegistryCallsTest, OpenAndClose) {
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
        SCOPED_TRACE(c.index * 1000 + c.name_capacity);
        char name[256];
        std::uint8_t data[8];
        std::uint32_t capacity = c.name_capacity;
        std::uint32_t size = c.data_capacity;
        std::int32_t type = -7;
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
    ASSERT_EQ(registry.enum_value(key, 2, name, &capacity, nullptr, data, &size), host::kErrorMoreData);
    EXPECT_EQ(std::string(name, 256), std::string(255, 'N') + '\0');  // cut to fit, with a NUL
    EXPECT_EQ(data[0], 7);

    // A string without its own NUL gets one beyond its size when there is room.
    capacity = 256;
    size = 8;
    data[1] = 0xEE;
    ASSERT_EQ(registry.enum_value(key, 4, name, &capacity, nullptr, data, &size), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 'A');
    EXPECT_EQ(data[1], 0);
}

}  // namespace
