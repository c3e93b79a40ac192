// The suite rules and the start-up gate against the in-memory registry.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "detection/suite_detection.h"
#include "fakes/fake_system.h"

namespace {

// Key path the 2009 rule opens; Check_Walk and the gate test create it in the fake registry and
// put values under it.
constexpr const char* k2009Key = "SOFTWARE\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}";
constexpr const char* k2008Key = "SOFTWARE\\Orvanta\\HWGOEM";

using fakes::FakeRegValue;
using fakes::RegCall;

// Builds a value as RegEnumValueA returns a string: the text's bytes and one terminating zero, so
// "16" becomes three bytes. The type defaults to 1 (REG_SZ); a list of type 7 gets its second zero
// from the caller.
FakeRegValue Str(const std::string& name, const std::string& text, std::int32_t type = 1) {
    FakeRegValue value{name, type, std::vector<std::uint8_t>(text.begin(), text.end())};
    value.data.push_back(0);
    return value;
}
// A type-4 value of four little-endian bytes; only the low byte of n is stored, which holds the 15
// and 16 used here.
FakeRegValue Dword(const std::string& name, std::uint32_t n) {
    return {name, 4, {static_cast<std::uint8_t>(n), 0, 0, 0}};
}
// kName and kVersion together satisfy the 2009 rule; kOther is a value neither rule looks at, used
// to pad the walk.
const FakeRegValue kName = Str("PRODUCTNAME", "Halvex Web Guard");
const FakeRegValue kVersion = Str("PRODUCTVERSION", "16.0.0.120");
const FakeRegValue kOther = Str("InstallPath", "C:\\Program Files\\Halvex");

// The highest value index any RegEnumValueA call asked for.
std::uint32_t Last_Index_Read(const fakes::FakeSystem& system) {
    // No enumeration at all also yields 0, so an expected last index of 0 also covers a walk that
    // ended at its first read.
    const auto indices = system.enum_indices();
    return indices.empty() ? 0 : indices.back();
}

struct WalkCase {
    const char* what;
    std::vector<FakeRegValue> values;
    bool expected;
    std::uint32_t last_index;  // the walk's last read
};

// Runs one rule on a fresh fake whose key holds the case's values in order. HWG_GUARD is set so
// that a "%HWG_GUARD%" reference in a name can resolve to the expected name. Whatever the outcome,
// the key must be closed exactly once and nothing left open.
void Check_Walk(const char* key_path, bool (*rule)(host::System&), const WalkCase& c) {
    SCOPED_TRACE(c.what);
    fakes::FakeSystem system;
    system.set_env("HWG_GUARD", "Guard");
    system.add_key(key_path);
    for (const FakeRegValue& value : c.values) system.add_value(key_path, value);

    EXPECT_EQ(rule(system), c.expected);
    EXPECT_EQ(Last_Index_Read(system), c.last_index);
    EXPECT_EQ(system.calls_of(RegCall::Kind::Close).size(), 1u);
    EXPECT_EQ(system.open_key_count(), 0u);
}

// The last index is the read that completed the pair when found, otherwise one past the last
// value. A 255-character value name is passed over, while a 256-character one ends the walk at
// index 0; the name is matched case-sensitively and only as a single string, not as a list.
TEST(HWG2009DetectionTest, NeedsBothValuesAndStopsRightAfterThePair) {
    const std::vector<WalkCase> cases = {
        {"name then version", {kName, kVersion}, true, 1},
        {"version then name", {kVersion, kName}, true, 1},
        {"others before, between, after", {kOther, kName, kOther, kOther, kVersion, kOther}, true, 4},
        {"others around, reversed", {kOther, kVersion, kOther, kName, kOther}, true, 3},
        {"only the name", {kOther, kName, kOther}, false, 3},
        {"only the version", {kVersion}, false, 1},
        {"neither", {kOther}, false, 1},
        {"name stored as expand string", {Str("PRODUCTNAME", "Halvex Web Guard", 2), kVersion}, true, 1},
        {"name built from a reference", {Str("PRODUCTNAME", "Halvex Web %HWG_GUARD%"), kVersion}, true, 1},
        {"name stored as a list",
         {Str("PRODUCTNAME", std::string("Halvex Web Guard") + '\0', 7), kVersion},
         false,
         2},
        {"value with no data between", {kName, {"Empty", 1, {}}, kVersion}, true, 2},
        {"255-character name first", {Str(std::string(255, 'x'), "1"), kName, kVersion}, true, 2},
        {"256-character name first", {Str(std::string(256, 'x'), "1"), kName, kVersion}, false, 0},
        {"value named ProductName", {Str("ProductName", "Halvex Web Guard"), kVersion}, false, 2},
    };
    for (const WalkCase& c : cases) Check_Walk(k2009Key, HWG2009_Detection, c);
}

// Only the first two characters must be "16", so "160" and "16.1" pass while " 16" and "1" fail. A
// pass ends the walk at index 1; a fail reads on to index 2, past both values.
TEST(HWG2009DetectionTest, TestsTheFirstTwoCharactersOfTheVersion) {
    const std::vector<std::pair<std::string, bool>> versions = {
        {"16", true}, {"160", true}, {"16.1", true}, {"1.6", false}, {"17.0", false},
        {"6", false}, {"1", false},  {"", false},    {" 16", false},
    };
    for (const auto& [version, expected] : versions) {
        Check_Walk(k2009Key, HWG2009_Detection,
                   {version.c_str(), {kName, Str("PRODUCTVERSION", version)}, expected, expected ? 1u : 2u});
    }
    Check_Walk(k2009Key, HWG2009_Detection,
               {"version as a number", {kName, Dword("PRODUCTVERSION", 16)}, false, 2});
}

// Each variant differs from the exact name in case, spacing or length, so each walk reads to the
// end at index 2.
TEST(HWG2009DetectionTest, ProductNameMustMatchExactly) {
    for (const char* product : {"halvex web guard", "HALVEX WEB GUARD", "Halvex Web Guard ",
                                " Halvex Web Guard", "Halvex Web Guard 2009", "Halvex Web"}) {
        Check_Walk(k2009Key, HWG2009_Detection, {product, {Str("PRODUCTNAME", product), kVersion}, false, 2});
    }
}

// The 2008 rule wants a string value named exactly "version" whose text begins with "15";
// "Version" and a type-4 15 both fail.
TEST(HWG2008DetectionTest, FindsAVersionBeginningWith15) {
    const std::vector<WalkCase> cases = {
        // A match at index 0 is answered after one more read.
        {"only value, at index 0", {Str("version", "15")}, true, 1},
        {"at index 0 with more after", {Str("version", "15.0"), kOther, kOther}, true, 1},
        {"at index 2", {kOther, kOther, Str("version", "150"), kOther}, true, 2},
        {"named Version", {Str("Version", "15")}, false, 1},
        {"version 16", {Str("version", "16")}, false, 1},
        {"version 1", {kOther, Str("version", "1")}, false, 2},
        {"stored as a number", {Dword("version", 15)}, false, 1},
        {"after a 256-character name", {Str(std::string(300, 'x'), "1"), Str("version", "15")}, false, 0},
    };
    for (const WalkCase& c : cases) Check_Walk(k2008Key, HWG2008_Detection, c);
}

// Without the key each rule makes one open attempt and then neither enumerates nor closes. Forcing
// the open result to 5 makes the open fail though the key holds a matching pair, and again nothing
// is closed.
TEST(DetectionKeyTest, MissingOrUnopenableKeyIsNotClosed) {
    fakes::FakeSystem missing;
    EXPECT_FALSE(HWG2009_Detection(missing));
    EXPECT_FALSE(HWG2008_Detection(missing));
    EXPECT_EQ(missing.calls_of(RegCall::Kind::Open).size(), 2u);
    EXPECT_TRUE(missing.calls_of(RegCall::Kind::Enum).empty());
    EXPECT_TRUE(missing.calls_of(RegCall::Kind::Close).empty());

    fakes::FakeSystem denied;
    denied.add_value(k2009Key, kName);
    denied.add_value(k2009Key, kVersion);
    denied.force_open_result(k2009Key, 5);
    EXPECT_FALSE(HWG2009_Detection(denied));
    EXPECT_TRUE(denied.calls_of(RegCall::Kind::Close).empty());
}

// Each opened key is closed, matched to its open by key handle in the same order.
TEST(DetectionKeyTest, EmptyKeyIsClosed) {
    fakes::FakeSystem system;
    system.add_key(k2009Key);
    system.add_key(k2008Key);
    EXPECT_FALSE(HWG2009_Detection(system));
    EXPECT_FALSE(HWG2008_Detection(system));
    const auto opens = system.calls_of(RegCall::Kind::Open);
    const auto closes = system.calls_of(RegCall::Kind::Close);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].key, opens[0].key);
    EXPECT_EQ(closes[1].key, opens[1].key);
}

// The forced result makes the read at index 1 fail, so kName and kVersion are never seen; the walk
// stops there and still leaves no key open.
TEST(DetectionKeyTest, RefusedReadEndsTheWalk) {
    fakes::FakeSystem system;
    system.add_value(k2009Key, kOther);
    system.add_value(k2009Key, kName);
    system.add_value(k2009Key, kVersion);
    system.force_enum_result(k2009Key, 1, 2, 1450, /*fill_outputs=*/true);
    EXPECT_FALSE(HWG2009_Detection(system));
    EXPECT_EQ(Last_Index_Read(system), 1u);
    EXPECT_EQ(system.open_key_count(), 0u);
}

// Stay_Hidden needs 2009 present and 2008 absent; when the 2008 rule succeeds the 2009 key is
// never opened.
TEST(InstalledSuiteGateTest, StaysHiddenOnlyFor2009Without2008) {
    struct GateCase {
        const char* what;
        bool has_2008, has_2009;
        bool hidden;
        std::size_t keys_opened;  // 2008 is asked first; 2009 only when 2008 is absent
    };
    const GateCase cases[] = {
        {"both editions", true, true, false, 1},
        {"only 2009", false, true, true, 2},
        {"only 2008", true, false, false, 1},
        {"neither", false, false, false, 2},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeSystem system;
        if (c.has_2008) system.add_value(k2008Key, Str("version", "15.1"));
        if (c.has_2009) {
            system.add_value(k2009Key, kName);
            system.add_value(k2009Key, kVersion);
        }
        EXPECT_EQ(Installed_Suite_Gate(system), c.hidden ? Gate_Decision::Stay_Hidden : Gate_Decision::Show);
        const auto opens = system.calls_of(RegCall::Kind::Open);
        ASSERT_EQ(opens.size(), c.keys_opened);
        EXPECT_EQ(opens[0].key_path, k2008Key);
        if (c.keys_opened == 2) {
            EXPECT_EQ(opens[1].key_path, k2009Key);
        }
    }
}

}  // namespace
