// Press feedback, the pages the buttons open, and the exit button.
#include "launcher/launcher_fixture.h"
#include "launcher/web_pages.h"

namespace {

using Commands = std::vector<std::pair<std::string, int>>;

// Fills only Button and Shift; shift defaults to 0, so most tests press with no modifier keys
// held.
host::MouseArgs With_Button(std::int16_t button, std::int16_t shift = 0) {
    host::MouseArgs args;
    args.Button = button;
    args.Shift = shift;
    return args;
}

class PressTest : public LauncherTest {
protected:
    // Starting in the constructor means every PressTest begins with the launcher already running;
    // ProductPage skips this so each case can set the locale first.
    PressTest() { Start(); }
};

// A left press shifts Image1 by 20 right and down (7680,4680 to 7700,4700) without issuing a
// command; the release moves it back and only then runs the command.
TEST_F(PressTest, LeftPressSinksTheButtonAndTheReleaseRestoresItBeforeTheCommandRuns) {
    host::Control& image1 = control("Image1");
    form.Image1_MouseDown(With_Button(host::kLeftButton));
    EXPECT_EQ(image1.Left(), 7700);
    EXPECT_EQ(image1.Top(), 4700);
    EXPECT_TRUE(toolkit.commands.empty());

    // The on_command hook records the position at the moment the command runs. If no command runs,
    // these zeros stay and the expectations fail.
    float left_when_run = 0, top_when_run = 0;
    toolkit.on_command = [&](const std::string&) {
        left_when_run = image1.Left();
        top_when_run = image1.Top();
    };
    form.Image1_MouseUp(With_Button(host::kLeftButton));
    EXPECT_EQ(left_when_run, 7680);
    EXPECT_EQ(top_when_run, 4680);

    EXPECT_EQ(image1.Left(), 7680);
    EXPECT_EQ(image1.Top(), 4680);
    EXPECT_EQ(toolkit.commands, (Commands{{"explorer \"http://www.halvex.com/Halvex2009.asp\"", 1}}));
}

TEST_F(PressTest, OtherButtonsDoNothingAndModifierKeysChangeNothing) {
    using Handler = void (launcher::Form1::*)(const host::MouseArgs&);
    // Pairs of member-function pointers let one loop drive the down and up handlers of all three
    // buttons alike.
    const std::pair<Handler, Handler> buttons[] = {
        {&launcher::Form1::Image1_MouseDown, &launcher::Form1::Image1_MouseUp},
        {&launcher::Form1::Image2_MouseDown, &launcher::Form1::Image2_MouseUp},
        {&launcher::Form1::Image11_MouseDown, &launcher::Form1::Image11_MouseUp},
    };
    for (const auto& [down, up] : buttons) {
        for (std::int16_t button : {host::kRightButton, host::kMiddleButton}) {
            (form.*down)(With_Button(button));
            (form.*up)(With_Button(button));
        }
    }
    // These are the rest positions (7680, 360, 0), so a right or middle press neither moved any
    // button nor left one displaced.
    EXPECT_EQ(control("Image1").Left(), 7680);
    EXPECT_EQ(control("Image2").Top(), 360);
    EXPECT_EQ(control("Image11").Left(), 0);
    EXPECT_TRUE(toolkit.commands.empty());

    // Held modifiers do not block the press: Shift+Ctrl on press still sinks Image2 from 9120 to
    // 9140, and Alt on release still restores it and issues exactly one command.
    form.Image2_MouseDown(With_Button(host::kLeftButton, host::kShiftMask | host::kCtrlMask));
    EXPECT_EQ(control("Image2").Left(), 9140);
    form.Image2_MouseUp(With_Button(host::kLeftButton, host::kAltMask));
    EXPECT_EQ(control("Image2").Left(), 9120);
    EXPECT_EQ(toolkit.commands.size(), 1u);
}

struct PageCase {
    std::int32_t lang_id;
    const char* address;
};

// There is no Start() in the constructor here, so each parameter case can set system.lcid before
// the launcher reads it.
class ProductPage : public LauncherTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ProductPage, FollowsTheLocaleCapturedAtStartUp) {
    system.lcid = GetParam().lang_id;
    Start();
    // Switching lcid after Start() must not change the address, since the launcher keeps the id it
    // read at start-up.
    system.lcid = 1041;  // a later change of the system's locale changes nothing
    form.Image1_MouseDown(With_Button(host::kLeftButton));
    form.Image1_MouseUp(With_Button(host::kLeftButton));
    EXPECT_EQ(toolkit.commands, (Commands{{std::string("explorer \"") + GetParam().address + "\"", 1}}));
}

// Only 1028, 2052 and 1041 map to regional paths. Every other id, including 0, gets the default
// page.
INSTANTIATE_TEST_SUITE_P(ByLangId, ProductPage,
                         ::testing::Values(PageCase{1028, "http://www.halvex.com/tw/Halvex2009.asp"},
                                           PageCase{2052, "http://www.halvex.com/cn/Halvex2009.asp"},
                                           PageCase{1041, "http://www.halvex.com/jp/Halvex2009.asp"},
                                           PageCase{1033, "http://www.halvex.com/Halvex2009.asp"},
                                           PageCase{3076, "http://www.halvex.com/Halvex2009.asp"},
                                           PageCase{4100, "http://www.halvex.com/Halvex2009.asp"},
                                           PageCase{0, "http://www.halvex.com/Halvex2009.asp"}));

TEST_F(PressTest, LogoOpensTheHomePageWithoutATrailingSlash) {
    form.Image2_MouseDown(With_Button(host::kLeftButton));
    form.Image2_MouseUp(With_Button(host::kLeftButton));
    EXPECT_EQ(toolkit.commands, (Commands{{"explorer \"http://www.halvex.com\"", 1}}));
}

TEST_F(PressTest, EveryAddressUsesTheOneHostName) {
    // rfind with position 0 matches only at the start, so a result of 0 means the command begins
    // with the explorer prefix and the shared host.
    for (std::int32_t id : {1028, 2052, 1041, 1033})
        EXPECT_EQ(launcher::Product_Page_Command(id).rfind(
                      std::string("explorer \"http://") + launcher::kSiteHost + "/", 0),
                  0u);
    EXPECT_EQ(launcher::Home_Page_Command(), std::string("explorer \"http://") + launcher::kSiteHost + "\"");
}

TEST_F(PressTest, ReleaseOutsideTheButtonStillRestoresAndOpens) {
    host::Router& r = router();
    // Router coordinates (640,40) land on Image2. Moving to (10,10) and releasing there still
    // restores the button and opens the page.
    r.button_pressed(host::kLeftButton, 640, 40, 0);
    EXPECT_EQ(control("Image2").Left(), 9140);
    r.pointer_moved(10, 10, host::kLeftButton, 0);
    r.button_released(host::kLeftButton, 10, 10, 0);
    EXPECT_EQ(control("Image2").Left(), 9120);
    EXPECT_EQ(control("Image2").Top(), 360);
    EXPECT_EQ(toolkit.commands.size(), 1u);
}

TEST_F(PressTest, DoubleClickOpensThePageTwiceAndTheButtonNeverDrifts) {
    host::Router& r = router();
    // (520,320) lands on Image1. Ending at the rest position after two cycles shows that each
    // press's 20-unit offset is fully undone, with one command per release.
    for (int i = 0; i < 2; ++i) {
        r.button_pressed(host::kLeftButton, 520, 320, 0);
        r.button_released(host::kLeftButton, 520, 320, 0);
    }
    EXPECT_EQ(control("Image1").Left(), 7680);
    EXPECT_EQ(control("Image1").Top(), 4680);
    EXPECT_EQ(toolkit.commands.size(), 2u);
}

TEST_F(PressTest, CommandThatCannotStartIsReportedAndTheLauncherStaysUsable) {
    // A false command_result makes the command fail. The failure gives one report, leaves the form
    // open and still restores the button.
    toolkit.command_result = false;
    form.Image2_MouseDown(With_Button(host::kLeftButton));
    form.Image2_MouseUp(With_Button(host::kLeftButton));
    EXPECT_EQ(toolkit.reports.size(), 1u);
    EXPECT_FALSE(toolkit.form().closed());
    EXPECT_EQ(control("Image2").Left(), 9120);
}

TEST_F(PressTest, ExitButtonMovesAndComesBackThenItsClickClosesTheWindow) {
    // The exit button sinks from 6130 to 6150 and back like the others, but it issues no command;
    // only its Click handler closes the form.
    form.Image11_MouseDown(With_Button(host::kLeftButton));
    EXPECT_EQ(control("Image11").Top(), 6150);
    form.Image11_MouseUp(With_Button(host::kLeftButton));
    EXPECT_EQ(control("Image11").Top(), 6130);
    EXPECT_FALSE(toolkit.form().closed());
    EXPECT_TRUE(toolkit.commands.empty());
    form.Image11_Click();
    EXPECT_TRUE(toolkit.form().closed());
}

// The keyboard reaches the same handlers: the button sinks while the key is
// down and the page opens on its release; Escape ends the program.
TEST_F(PressTest, KeyboardPressesDownloadAndEscapeCloses) {
    // Start() has already run in the constructor, so Lang_ID is set on the form directly as well
    // as on the system.
    system.lcid = 1041;
    form.Lang_ID = 1041;
    fakes::Tap_Key(router(), host::Key::Tab);  // from the box to Download
    // Enter down sinks Image1 without a command; the page opens only on key_released.
    router().key_pressed(host::Key::Enter, 0);
    EXPECT_EQ(control("Image1").Left(), 7700);
    EXPECT_TRUE(toolkit.commands.empty());
    router().key_released(host::Key::Enter, 0);
    EXPECT_EQ(control("Image1").Left(), 7680);
    EXPECT_EQ(toolkit.commands, (Commands{{"explorer \"http://www.halvex.com/jp/Halvex2009.asp\"", 1}}));
    fakes::Tap_Key(router(), host::Key::Escape);
    EXPECT_TRUE(toolkit.form().closed());
}

}  // namespace
