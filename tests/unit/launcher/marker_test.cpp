// The don't-show-again marker written and deleted by the check box.
#include "launcher/launcher_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class MarkerTest : public LauncherTest {
protected:
    MarkerTest() { Start(); }
    void Click_Box() { router().space_released(); }  // the box has the focus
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

}  // namespace
