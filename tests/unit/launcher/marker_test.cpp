// The don't-show-again marker written and deleted by the check box.
#include "launcher/launcher_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class MarkerTest : public LauncherTest {
protected:
    MarkerTest() { Start(); }
    void Click_Box() { fakes::Tap_Key(router(), host::Key::Space); }  // the box has the focus
    const std::string marker = "C:\\TEMP\\HWGVer.ini";
};

TEST_F(MarkerTest, TickWritesOneLineAtOnceAndUntickDeletesIt) {
    Click_Box();
    ASSERT_EQ(toolkit.written_files.count(marker), 1u);
    EXPECT_EQ(toolkit.written_files[marker], Lines{"HWG2009"});
    EXPECT_EQ(system.delete_file_calls, 0);
    Click_Box();
    EXPECT_EQ(system.delete_file_calls, 1);
}

TEST_F(MarkerTest, TickUntickTickLeavesOneFileWithOneLine) {
    Click_Box();
    Click_Box();
    Click_Box();
    EXPECT_EQ(toolkit.written_files.size(), 1u);
    EXPECT_EQ(toolkit.written_files[marker], Lines{"HWG2009"});
    EXPECT_EQ(control("Check1").Value(), 1);
}

TEST_F(MarkerTest, UntickWithNoMarkerReportsNothing) {
    control("Check1").set_Value(1);
    Click_Box();  // to 0, no file there
    EXPECT_EQ(system.delete_file_calls, 1);
    EXPECT_TRUE(toolkit.reports.empty());
}

TEST_F(MarkerTest, GrayedBoxDoesNothing) {
    control("Check1").set_Value(2);
    form.Check1_Click();
    EXPECT_TRUE(toolkit.written_files.empty());
    EXPECT_EQ(system.delete_file_calls, 0);
}

TEST_F(MarkerTest, PathIsComputedAfreshAtEveryClick) {
    system.temp_path = "D:\\Other\\";
    Click_Box();
    EXPECT_EQ(toolkit.written_files.count("D:\\Other\\HWGVer.ini"), 1u);
}

TEST_F(MarkerTest, MarkerThatCannotBeWrittenIsReportedAndTheBoxStaysTicked) {
    toolkit.write_result = false;
    Click_Box();
    EXPECT_EQ(control("Check1").Value(), 1);
    ASSERT_EQ(toolkit.reports.size(), 1u);
    EXPECT_NE(toolkit.reports[0].find(marker), std::string::npos);
}

TEST_F(MarkerTest, MarkerThatStaysAfterUntickingIsReported) {
    Click_Box();  // ticked
    system.existing_paths.insert(marker);
    system.undeletable_paths.insert(marker);
    Click_Box();  // unticked, but the file cannot go
    ASSERT_EQ(toolkit.reports.size(), 1u);
    EXPECT_EQ(toolkit.reports[0].rfind("launcher: failed: cannot delete the marker", 0), 0u)
        << toolkit.reports[0];
}

// Without a temporary folder there is no marker path: never a bare name in
// the current folder, which is the medium.
TEST(MarkerWithoutTemporaryFolder, WindowShowsAndATickSaysItCannotSave) {
    fakes::FakeSystem system;
    system.no_temp_path = true;
    system.existing_paths.insert("HWGVer.ini");  // a marker in the current folder counts for nothing
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    launcher::Form1 form(toolkit.engine(), system);
    toolkit.Start(form.Handlers());
    EXPECT_TRUE(toolkit.shown);
    EXPECT_EQ(system.find_first_file_calls, 0);

    fakes::Tap_Key(toolkit.router(), host::Key::Space);  // tick
    EXPECT_TRUE(toolkit.written_files.empty());
    ASSERT_EQ(toolkit.reports.size(), 1u);
    EXPECT_EQ(toolkit.reports[0].rfind("launcher: failed: cannot save", 0), 0u) << toolkit.reports[0];

    fakes::Tap_Key(toolkit.router(), host::Key::Space);  // untick: nothing to delete
    EXPECT_EQ(system.delete_file_calls, 0);
    EXPECT_EQ(toolkit.reports.size(), 1u);
}

}  // namespace
