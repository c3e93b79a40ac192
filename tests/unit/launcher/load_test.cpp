// The load handler's decisions and the window's place.
#include "launcher/launcher_fixture.h"

namespace {


// Registry keys that the tests give values in the fake system, one for each edition.
const std::string k2009Key = "SOFTWARE\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}";
const std::string k2008Key = "SOFTWARE\\Orvanta\\HWGOEM";

// Gives the 2009 key both a product name and a version.
void Register_2009(fakes::FakeSystem& system) {
    system.add_string(k2009Key, "PRODUCTNAME", "Halvex Web Guard");
    system.add_string(k2009Key, "PRODUCTVERSION", "16.0.0.1");
}

// The first four flags set up the case; ended, closed, shown and registry_read are the outcomes
// the test expects.
struct LoadCase {
    const char* name;
    bool another_copy;
    bool marker;
    bool suite_2009;
    bool suite_2008;
    bool ended, closed, shown;
    bool registry_read;
};

class LoadDecisions : public LauncherTest, public ::testing::WithParamInterface<LoadCase> {};

// The case's setup goes into the fakes before Start, because the load handler makes its decisions
// while starting.
TEST_P(LoadDecisions, DecideBeforeTheWindowIsShown) {
    const LoadCase& c = GetParam();
    toolkit.another_copy = c.another_copy;
    if (c.marker) system.existing_paths.insert("C:\\TEMP\\HWGVer.ini");
    if (c.suite_2009) Register_2009(system);
    if (c.suite_2008) system.add_string(k2008Key, "version", "15.2");
    Start();
    EXPECT_EQ(toolkit.ended, c.ended);
    EXPECT_EQ(toolkit.form().closed(), c.closed);
    EXPECT_EQ(toolkit.shown, c.shown);
    EXPECT_EQ(!system.reg_calls.empty(), c.registry_read);
    // A second copy ends before it even looks for the marker.
    EXPECT_EQ(system.find_first_file_calls, c.another_copy ? 0 : 1);
    // The display is asked for the screen only when the window will show.
    EXPECT_EQ(toolkit.screen_metrics_calls, c.shown ? 1 : 0);
    // Every decision not to show the window says why, in one line.
    EXPECT_EQ(toolkit.reports.size(), c.shown ? 0u : 1u);
}

// The rows show the order of checks. A second copy ends the run before anything else. A marker
// closes the window before the registry is read. The 2009 edition alone closes the window after a
// registry read. The 2008 edition, or neither edition, lets the window show.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadDecisions,
    ::testing::Values(
        LoadCase{"nothing_in_the_way", false, false, false, false, false, false, true, true},
        LoadCase{"another_copy", true, true, true, false, true, false, false, false},
        LoadCase{"marker_present", false, true, true, true, false, true, false, false},
        LoadCase{"only_2009_installed", false, false, true, false, false, true, false, true},
        LoadCase{"both_editions_installed", false, false, true, true, false, false, true, true},
        LoadCase{"only_2008_installed", false, false, false, true, false, false, true, true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The screen size is in pixels; top and left are the window's expected place in twips.
struct ScreenCase {
    int width, height;
    const char* screen_res;
    float top, left;
};

class ScreenClasses : public LauncherTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenClasses, PlaceTheWindowByTheScreensSizeClass) {
    const ScreenCase& c = GetParam();
    toolkit.Set_Screen(c.width, c.height);
    Start();
    EXPECT_EQ(form.Screen_W, c.width);
    EXPECT_EQ(form.Screen_H, c.height);
    EXPECT_EQ(form.Screen_Res, c.screen_res);
    EXPECT_EQ(toolkit.form().Top(), c.top);
    EXPECT_EQ(toolkit.form().Left(), c.left);
}

// Only exact 800*600 and 640*480 screens get their own class, and 640*480 puts the window at 0,0.
// Every other size, larger or mixed like 800*768, is placed as 1024*768.
INSTANTIATE_TEST_SUITE_P(Table, ScreenClasses,
                         ::testing::Values(ScreenCase{1024, 768, "1024*768", 2175, 2895},
                                           ScreenCase{800, 600, "800*600", 915, 1215},
                                           ScreenCase{640, 480, "640*480", 0, 0},
                                           ScreenCase{1280, 1024, "1024*768", 2175, 2895},
                                           ScreenCase{800, 768, "1024*768", 2175, 2895},
                                           ScreenCase{800, 480, "1024*768", 2175, 2895},
                                           ScreenCase{640, 600, "1024*768", 2175, 2895}));

// At 12 twips a pixel, 9605/12 is about 800.4 and 7195/12 is about 599.6. Rounding gives 800*600;
// truncating would give 800*599 and the default class.
TEST(ScreenDensity, PixelsAreTwipsOverTwipsPerPixelRoundedToTheNearest) {
    fakes::FakeSystem system;
    fakes::FakeToolkit toolkit(launcher::Form1_Description(), 12);  // 120 dots per inch
    launcher::Form1 form(toolkit.engine(), system);
    toolkit.metrics.width_twips = 800 * 12 + 5;  // not a whole number of pixels
    toolkit.metrics.height_twips = 600 * 12 - 5;
    toolkit.Start(form.Handlers());
    EXPECT_EQ(form.Screen_Res, "800*600");
}

// Hover state is dirtied before Start, to show that loading resets it. Image1's 7680,4680 twips
// are its 512,312-pixel place at 15 twips a pixel.
TEST_F(LauncherTest, LoadingCapturesTheLocaleAndPreparesHoverAndButtons) {
    system.lcid = 1041;
    form.Hover_Flag[5] = -1;
    form.New_Index = 11;
    form.Cur_Index = 2;
    Start();
    EXPECT_EQ(form.Lang_ID, 1041);
    EXPECT_EQ(form.New_Index, 0);
    EXPECT_EQ(form.Cur_Index, 0);
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(form.Hover_Flag[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(control("Image1").Left(), 7680);
    EXPECT_EQ(control("Image1").Top(), 4680);
    EXPECT_TRUE(control("Image1").Visible());
    EXPECT_FALSE(control("Image3").Visible());
    EXPECT_FALSE(control("Image4").Visible());
    EXPECT_EQ(form.Sound_On, 0);
    EXPECT_EQ(form.Marker_Path, "C:\\TEMP\\HWGVer.ini");
}

// An 80-character folder and a 63-character one both give the folder followed by the file name.
// Compute_Marker_Path reads temp_path again when called after Start.
TEST_F(LauncherTest, TemporaryFolderOfSixtyFourCharactersOrMoreIsUsedWhole) {
    const std::string long_folder = "C:\\Users\\" + std::string(80, 'a') + "\\Temp\\";
    system.temp_path = long_folder;
    system.existing_paths.insert(long_folder + "HWGVer.ini");
    Start();
    EXPECT_EQ(form.Marker_Path, long_folder + "HWGVer.ini");
    EXPECT_TRUE(toolkit.form().closed());  // the marker there was found

    system.temp_path = std::string(62, 'b') + "\\";  // 63 characters: fits as it is
    EXPECT_EQ(form.Compute_Marker_Path(), system.temp_path + "HWGVer.ini");
}

}  // namespace

namespace {

// Running copies find each other by these names, older versions among them:
// changing one lets two windows open side by side.
TEST(Identity, TheNamesOtherCopiesLookForAreThoseOfEveryEarlierVersion) {
    // EXPECT_STREQ compares the text of these C strings, not their addresses.
    const host::FormDescription& d = launcher::Form1_Description();
    EXPECT_STREQ(d.instance_name, "hwg2009-launcher");
    EXPECT_STREQ(d.instance_mutex, "Local\\HalvexWebGuard2009Launcher");
    EXPECT_STREQ(d.window_class, "HalvexWebGuard2009LauncherWindow");
    EXPECT_STREQ(d.app_id, "halvex-web-guard-2009-launcher");
}

}  // namespace
