// The registry value reader against the in-memory system: how each type
// renders, the probe-then-read protocol, and what the outputs hold after a
// refused call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detection/registry_reader.h"
#include "fakes/fake_system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct RenderCase {
    const char* what;
    std::int32_t type;
    Bytes data;
    std::string expected;
};

class FormatRegDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.set_env("WINDIR", "C:\\WINDOWS");
        system.set_env("HWG_NAME", "Guard");
    }
    fakes::FakeSystem system;
};

TEST_F(FormatRegDataTest, RendersEachTypeAsItsText) {
    using namespace std::string_literals;
    const std::vector<RenderCase> cases = {
        {"string with its NUL", 1, B("abc\0"s), "abc"},
        {"string cut at its first NUL", 1, B("ab\0cd\0"s), "ab"},
        {"string without a NUL", 1, B("abc"), "abc"},
        {"string with a reference", 1, B("%WINDIR%\\x\0"s), "C:\\WINDOWS\\x"},
        {"expand string with a reference", 2, B("Halvex Web %HWG_NAME%\0"s), "Halvex Web Guard"},
        {"unknown reference kept", 2, B("%HWG_NOPE%!\0"s), "%HWG_NOPE%!"},
        {"unknown reference read again from its second %", 2, B("%HWG_NOPE%HWG_NAME%\0"s), "%HWG_NOPEGuard"},
        {"empty string", 1, B("\0"s), ""},
        {"string of no data", 1, {}, ""},
        {"bytes", 3, {0x0A, 0xFF, 0x00}, "Type=Byte Array, Data=0AFF00"},
        {"no bytes", 3, {}, "Type=Byte Array, Data="},
        {"dword all ones", 4, {0xFF, 0xFF, 0xFF, 0xFF}, "Type=Long, Data=-1"},
        {"dword zero", 4, {0, 0, 0, 0}, "Type=Long, Data=0"},
        {"dword little-endian", 4, {0x78, 0x56, 0x34, 0x12}, "Type=Long, Data=305419896"},
        {"dword lowest", 4, {0, 0, 0, 0x80}, "Type=Long, Data=-2147483648"},
        {"dword of two bytes", 4, {0x01, 0x02}, "Type=Long, Data=513"},
        {"dword of five bytes", 4, {0x01, 0, 0, 0, 0x09}, "Type=Long, Data=1"},
        {"dword of no data", 4, {}, "Type=Long, Data=0"},
        {"big-endian all ones", 5, {0xFF, 0xFF, 0xFF, 0xFF}, "Type=Long, Data=-1"},
        {"big-endian", 5, {0x12, 0x34, 0x56, 0x78}, "Type=Long, Data=305419896"},
        {"big-endian of two bytes", 5, {0x01, 0x02}, "Type=Long, Data=258"},
        {"list", 7, B("a\0b\0\0"s), "Type=MultiString, Data=a, b, "},
        {"empty list", 7, B("\0\0"s), "Type=MultiString, Data=, "},
        {"list without its closing NUL", 7, B("a\0b\0"s), "Type=MultiString, Data=a, "},
        {"list with text after its end", 7, B("a\0\0junk"s), "Type=MultiString, Data=a, "},
        {"list of one NUL", 7, B("a\0"s), "Type=MultiString, Data="},
        {"list without NUL", 7, B("abc"), "Type=MultiString, Data="},
        {"link", 6, B("abc\0"s), ""},
        {"none", 0, B("abc\0"s), ""},
        {"resource list", 8, B("abc\0"s), ""},
        {"qword", 11, {1, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"negative code", -1, B("abc\0"s), ""},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(Module1::Format_Reg_Data(system, c.data, c.type), c.expected) << c.what;
    }
}

TEST_F(FormatRegDataTest, RendersDataBeyondSixteenBitCountersCompletely) {
    for (std::size_t size : {32767u, 40000u}) {
        Bytes bytes(size, 0xAB);
        bytes.back() = 0x01;
        const std::string binary = Module1::Format_Reg_Data(system, bytes, 3);
        ASSERT_EQ(binary.size(), 22 + 2 * size);
        EXPECT_EQ(binary.substr(binary.size() - 4), "AB01");

        // Text is expanded as Windows expands it: whole up to 32 KiB with its
        // NUL (32,767 characters), nothing past that.
        Bytes text(size, 'x');
        text.push_back(0);
        const std::string rendered = Module1::Format_Reg_Data(system, text, 1);
        EXPECT_EQ(rendered.size(), size < 32768 ? size : 0u);
        EXPECT_EQ(rendered.find_first_not_of('x'), std::string::npos);

        Bytes list(size, 'y');  // one long entry whose NULs lie beyond 32,766
        list.push_back(0);
        list.push_back('z');
        list.push_back(0);
        list.push_back(0);
        EXPECT_EQ(Module1::Format_Reg_Data(system, list, 7),
                  "Type=MultiString, Data=" + std::string(size, 'y') + ", z, ");
    }
}

TEST_F(FormatRegDataTest, ExpansionThatNeedsMoreRoomIsAskedAgain) {
    const std::string long_value(1000, 'v');
    system.set_env("HWG_LONG", long_value);
    const Bytes data = B(std::string("<%HWG_LONG%>") + '\0');
    EXPECT_EQ(Module1::Format_Reg_Data(system, data, 2), "<" + long_value + ">");
    EXPECT_EQ(system.expand_calls, 2);
}

TEST_F(FormatRegDataTest, ExpansionPastWindowsLimitGivesEmptyText) {
    system.set_env("HWG_BIG", std::string(40000, 'b'));
    EXPECT_EQ(Module1::Format_Reg_Data(system, B("%HWG_BIG%"), 2).size(), 0u);
    EXPECT_EQ(Module1::Format_Reg_Data(system, B(std::string(40000, 'x')), 1).size(), 0u);
}

TEST_F(FormatRegDataTest, FailingExpansionGivesEmptyText) {
    system.expansion_fails = true;
    EXPECT_EQ(Module1::Format_Reg_Data(system, B("abc"), 1), "");
}

TEST(SplitMultiStringTest, KeepsTheTextsInFrontOfAllButTheLastNul) {
    using namespace std::string_literals;
    using List = std::vector<std::string>;
    EXPECT_EQ(Module1::Split_Multi_String(B("a\0bc\0\0"s)), (List{"a", "bc"}));
    EXPECT_EQ(Module1::Split_Multi_String(B("\0\0"s)), (List{""}));
    EXPECT_EQ(Module1::Split_Multi_String(B("a\0\0\0"s)), (List{"a", ""}));
    EXPECT_EQ(Module1::Split_Multi_String(B("a\0"s)), List{});
    EXPECT_EQ(Module1::Split_Multi_String({}), List{});
}

// Reading values of one key through Enum_Reg_Value.
class EnumRegValueTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "SOFTWARE\\Test";

    struct Outputs {
        bool result = false;
        std::string name = "before";
        Bytes data = {9, 9};
        std::int32_t type = 99;
        std::string text = "unchanged";
    };

    Outputs read(std::int32_t index) {
        host::RegKey key = 0;
        EXPECT_EQ(system.RegOpenKeyA(host::kHkeyLocalMachine, kKey, &key), 0);
        Outputs out;
        out.result = Module1::Enum_Reg_Value(system, key, index, out.name, out.data, out.type, out.text);
        return out;
    }

    fakes::FakeSystem system;
};

TEST_F(EnumRegValueTest, ReadsNameTypeDataAndText) {
    using namespace std::string_literals;
    system.add_string(kKey, "", "default text");
    system.add_string(kKey, "PRODUCTNAME", "Halvex Web Guard");
    system.add_value(kKey, {"Bin", 3, {1, 2}});
    system.add_value(kKey, {"Empty", 7, {}});
    system.add_string(kKey, std::string(255, 'n'), "longest name");

    const Outputs d = read(0);
    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.type, 1);
    EXPECT_EQ(d.data, B("default text\0"s));
    EXPECT_EQ(d.text, "default text");

    const Outputs p = read(1);
    EXPECT_TRUE(p.result);
    EXPECT_EQ(p.name, "PRODUCTNAME");
    EXPECT_EQ(p.text, "Halvex Web Guard");

    const Outputs b = read(2);
    EXPECT_TRUE(b.result);
    EXPECT_EQ(b.data, (Bytes{1, 2}));
    EXPECT_EQ(b.text, "Type=Byte Array, Data=0102");

    // A value with no data is read as empty data.
    const Outputs e = read(3);
    EXPECT_TRUE(e.result);
    EXPECT_EQ(e.name, "Empty");
    EXPECT_TRUE(e.data.empty());
    EXPECT_EQ(e.text, "Type=MultiString, Data=");

    const Outputs l = read(4);
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.name, std::string(255, 'n'));
}

TEST_F(EnumRegValueTest, ProbesWithEmptyBuffersThenReadsWithTheProbedSize) {
    system.add_string(kKey, "PRODUCTVERSION", "16.0");
    ASSERT_TRUE(read(0).result);

    const auto calls = system.calls_of(fakes::RegCall::Kind::Enum);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name_capacity, 0u);
    EXPECT_EQ(calls[0].data_size, 0u);
    EXPECT_EQ(calls[0].result, host::kErrorMoreData);
    EXPECT_EQ(calls[1].name_capacity, 256u);
    EXPECT_EQ(calls[1].data_size, 5u);
    EXPECT_EQ(calls[1].result, 0);
}

TEST_F(EnumRegValueTest, ProbeAnsweringSuccessIsAccepted) {
    system.add_string(kKey, "v", "15");
    system.force_enum_result(kKey, 0, 1, host::kErrorSuccess, /*fill_outputs=*/true);
    const Outputs out = read(0);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.text, "15");
}

TEST_F(EnumRegValueTest, RefusedProbeLeavesOneByteAndTheRestUnchanged) {
    system.add_string(kKey, "v", "15");
    system.force_enum_result(kKey, 0, 1, 5 /* ERROR_ACCESS_DENIED */);
    for (std::int32_t index : {0, 1, -1}) {  // forced refusal, past the end, negative index
        const Outputs out = read(index);
        EXPECT_FALSE(out.result) << index;
        EXPECT_EQ(out.data, Bytes{0}) << index;
        EXPECT_EQ(out.name, "before") << index;
        EXPECT_EQ(out.type, 99) << index;
        EXPECT_EQ(out.text, "unchanged") << index;
    }
}

TEST_F(EnumRegValueTest, RefusedReadLeavesTheWholeNameBufferAndTheProbedSize) {
    using namespace std::string_literals;
    system.add_value(kKey, {"abc", 4, {1, 0, 0, 0}});
    system.add_value(kKey, {"abc", 4, {1, 0, 0, 0}});
    // The first refusal wrote its outputs as far as it got, the second wrote nothing.
    system.force_enum_result(kKey, 0, 2, 1450, /*fill_outputs=*/true);
    system.force_enum_result(kKey, 1, 2, 1450, /*fill_outputs=*/false);

    const Outputs filled = read(0);
    EXPECT_FALSE(filled.result);
    EXPECT_EQ(filled.name, "abc" + std::string(253, '\0'));
    EXPECT_EQ(filled.type, 4);
    EXPECT_EQ(filled.data, (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(filled.text, "unchanged");

    const Outputs untouched = read(1);
    EXPECT_FALSE(untouched.result);
    EXPECT_EQ(untouched.name, std::string(256, '\0'));
    EXPECT_EQ(untouched.type, 99);
    EXPECT_EQ(untouched.data, (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(untouched.text, "unchanged");
}

TEST_F(EnumRegValueTest, NameOfTwoHundredFiftySixCharactersFailsAtTheRead) {
    system.add_dword(kKey, std::string(256, 'N'), 7);
    const Outputs out = read(0);
    EXPECT_FALSE(out.result);
    // The system wrote as much of the name as fits, and its NUL.
    EXPECT_EQ(out.name, std::string(255, 'N') + '\0');
    EXPECT_EQ(out.data, (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(out.text, "unchanged");
    EXPECT_EQ(system.calls_of(fakes::RegCall::Kind::Enum).back().result, host::kErrorMoreData);
}

}  // namespace
