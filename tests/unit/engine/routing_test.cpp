// Routing rules of the shared engine, driven through the real router with the
// launcher's own window description. Pixel places are at 15 twips a pixel:
// Image1 (512..671, 312..345), Image2 (608..680, 24..72), Check1 (11..23,
// 336..349), Image11 (0..108, 409..464: below the 357-pixel client area).
#include <gtest/gtest.h>

#include "engine/recording_events.h"
#include "fakes/fake_toolkit.h"
#include "launcher/window_description.h"

namespace {

using Log = std::vector<std::string>;

class RoutingTest : public ::testing::Test {
protected:
    RoutingTest()
        : toolkit(launcher::Form1_Description()),
          handlers(events.Bind(toolkit.form().description())),
          router(toolkit.form(), handlers) {
        events.form = &toolkit.form();
        // As after loading: the art holders hidden.
        toolkit.control("Image3").set_Visible(false);
        toolkit.control("Image4").set_Visible(false);
    }
    void click(int x, int y, std::int16_t button = host::kLeftButton) {
        router.button_pressed(button, x, y, 0);
        router.button_released(button, x, y, 0);
    }

    fakes::FakeToolkit toolkit;
    RecordingEvents events;
    host::FormHandlers handlers;
    host::Router router;
};

TEST_F(RoutingTest, MovesGoToTheVisibleControlUnderThePointerElseToTheForm) {
    struct Case {
        int x, y;
        const char* expected;  // nullptr: no handler at all
    } cases[] = {
        {520, 320, "Image1_MouseMove b0"},
        {512, 312, "Image1_MouseMove b0"},  // top left pixel belongs to the control
        {671, 345, "Image1_MouseMove b0"},  // bottom right pixel too
        {672, 320, "Form_MouseMove b0"},    // one pixel right of it
        {640, 40, "Image2_MouseMove b0"},   // the logo hot spot, nothing drawn
        {200, 320, "Form_MouseMove b0"},    // Image4's place: hidden, so the form's
        {360, 320, "Form_MouseMove b0"},    // Image3's place
        {15, 340, nullptr},                 // the check box has no move handler
        {30, 342, "Form_MouseMove b0"},     // the words beside the box are the poster's
    };
    for (const Case& c : cases) {
        events.log.clear();
        router.pointer_moved(c.x, c.y, 0, 0);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(events.log, c.expected ? Log{c.expected} : Log{});
    }
}

TEST_F(RoutingTest, PressedControlKeepsEveryPointerEventUntilItsRelease) {
    router.button_pressed(host::kLeftButton, 520, 320, 0);
    router.pointer_moved(100, 100, host::kLeftButton, 0);  // far outside
    router.pointer_moved(640, 40, host::kLeftButton, 0);   // over another button
    router.button_released(host::kLeftButton, 5, 5, 0);    // released outside
    router.pointer_moved(640, 40, 0, 0);                   // free again
    EXPECT_EQ(events.log, (Log{"Image1_MouseDown b1", "Image1_MouseMove b1", "Image1_MouseMove b1",
                               "Image1_MouseUp b1", "Image2_MouseMove b0"}));
}

TEST_F(RoutingTest, AnotherButtonPressedDuringCaptureGoesToTheCapturingControl) {
    router.button_pressed(host::kLeftButton, 520, 320, 0);
    router.button_pressed(host::kRightButton, 640, 40, 0);
    router.button_released(host::kRightButton, 640, 40, 0);
    router.pointer_moved(640, 40, host::kLeftButton, 0);
    router.button_released(host::kLeftButton, 640, 40, 0);
    EXPECT_EQ(events.log, (Log{"Image1_MouseDown b1", "Image1_MouseDown b2", "Image1_MouseUp b2",
                               "Image1_MouseMove b1", "Image1_MouseUp b1"}));
}

TEST_F(RoutingTest, CaptureLastsWhileAnyButtonIsHeldSoNoReleaseStrays) {
    // Right press on Image1, left press (to Image1), right release, then the
    // left release over the logo: it still ends Image1's press.
    router.button_pressed(host::kRightButton, 520, 320, 0);
    router.button_pressed(host::kLeftButton, 600, 320, 0);
    router.button_released(host::kRightButton, 600, 320, 0);
    router.button_released(host::kLeftButton, 640, 40, 0);
    router.pointer_moved(640, 40, 0, 0);
    EXPECT_EQ(events.log, (Log{"Image1_MouseDown b2", "Image1_MouseDown b1", "Image1_MouseUp b2",
                               "Image1_MouseUp b1", "Image2_MouseMove b0"}));
    EXPECT_FALSE(router.has_capture());
}

TEST_F(RoutingTest, ReleaseWhosePressTheWindowNeverSawReachesNobody) {
    // The press began outside the window; only its release arrives.
    router.button_released(host::kLeftButton, 520, 320, 0);  // over Image1
    router.button_released(host::kLeftButton, 15, 340, 0);   // over the box
    router.button_pressed(host::kRightButton, 520, 320, 0);
    router.button_released(host::kLeftButton, 520, 320, 0);  // not the button pressed
    router.button_released(host::kRightButton, 520, 320, 0);
    EXPECT_EQ(events.log, (Log{"Image1_MouseDown b2", "Image1_MouseUp b2"}));
    EXPECT_EQ(toolkit.control("Check1").Value(), 0);
}

TEST_F(RoutingTest, PressOnTheFormKeepsMovesOnTheForm) {
    router.button_pressed(host::kLeftButton, 100, 100, 0);
    router.pointer_moved(520, 320, host::kLeftButton, 0);
    router.button_released(host::kLeftButton, 520, 320, 0);
    router.pointer_moved(520, 320, 0, 0);
    EXPECT_EQ(events.log, (Log{"Form_MouseMove b1", "Image1_MouseMove b0"}));
}

TEST(RoutingTallWindow, ExitButtonGivesDownUpThenClickOnlyForALeftClickOnIt) {
    // A client area made taller, so that Image11 can be reached.
    host::FormDescription tall = launcher::Form1_Description();
    tall.client_height = 8000;
    fakes::FakeToolkit toolkit(tall);
    RecordingEvents events;
    const host::FormHandlers handlers = events.Bind(tall);
    host::Router router(toolkit.form(), handlers);

    router.button_pressed(host::kLeftButton, 50, 430, 0);
    router.button_released(host::kLeftButton, 50, 430, 0);
    EXPECT_EQ(events.log, (Log{"Image11_MouseDown b1", "Image11_MouseUp b1", "Image11_Click"}));

    events.log.clear();
    router.button_pressed(host::kLeftButton, 50, 430, 0);
    router.button_released(host::kLeftButton, 300, 100, 0);  // released elsewhere: no click
    router.button_pressed(host::kRightButton, 50, 430, 0);
    router.button_released(host::kRightButton, 50, 430, 0);  // right button: no click
    EXPECT_EQ(events.log, (Log{"Image11_MouseDown b1", "Image11_MouseUp b1", "Image11_MouseDown b2",
                               "Image11_MouseUp b2"}));
}

TEST(RoutingTallWindow, NothingReachesAClosedWindowNotEvenTheClickAfterAClosingRelease) {
    host::FormDescription tall = launcher::Form1_Description();
    tall.client_height = 8000;
    fakes::FakeToolkit toolkit(tall);
    RecordingEvents events;
    host::FormHandlers handlers = events.Bind(tall);
    handlers.on("Image11").MouseUp = [&](const host::MouseArgs& a) {
        events.log.push_back("Image11_MouseUp b" + std::to_string(a.Button));
        toolkit.form().close();
    };
    host::Router router(toolkit.form(), handlers);
    router.button_pressed(host::kLeftButton, 50, 430, 0);
    router.button_released(host::kLeftButton, 50, 430, 0);
    router.pointer_moved(520, 320, 0, 0);
    fakes::Tap_Key(router, host::Key::Space);
    EXPECT_EQ(events.log, (Log{"Image11_MouseDown b1", "Image11_MouseUp b1"}));
}

TEST_F(RoutingTest, CheckBoxClickChangesTheValueBeforeItsHandlerRuns) {
    click(15, 340);
    click(15, 340);
    click(15, 340, host::kRightButton);        // only the left button toggles
    fakes::Tap_Key(router, host::Key::Space);  // the box has the focus
    EXPECT_EQ(events.log, (Log{"Check1_Click value 1", "Check1_Click value 0", "Check1_Click value 1"}));
    EXPECT_EQ(toolkit.control("Check1").Value(), 1);
}

TEST_F(RoutingTest, CheckBoxPressReleasedOutsideTheBoxDoesNotToggle) {
    router.button_pressed(host::kLeftButton, 15, 340, 0);
    router.button_released(host::kLeftButton, 100, 340, 0);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(toolkit.control("Check1").Value(), 0);
}

TEST_F(RoutingTest, HiddenControlsTakeNoPressAndShowNoHand) {
    router.button_pressed(host::kLeftButton, 200, 320, 0);
    router.button_released(host::kLeftButton, 200, 320, 0);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(router.cursor_at(200, 320), host::Cursor::Arrow);
    EXPECT_EQ(router.cursor_at(520, 320), host::Cursor::Hand);
    EXPECT_EQ(router.cursor_at(640, 40), host::Cursor::Hand);
    EXPECT_EQ(router.cursor_at(15, 340), host::Cursor::Arrow);
}

TEST_F(RoutingTest, OnlyWhatShowsInTheClientAreaIsHitAndLeavingTheWindowSendsNothing) {
    // Image1 lit by a move over it, then moves that only say the pointer
    // left the window (a desktop reports the last position outside it):
    // nothing reaches a handler, so the highlight stays. The exit button
    // lies below the 357-pixel client area and takes nothing there.
    struct Case {
        int x, y;
        const char* expected;  // nullptr: no handler at all
    } cases[] = {
        {520, 320, "Image1_MouseMove b0"},
        {-1, 320, nullptr},
        {740, 320, nullptr},
        {520, 357, nullptr},
        {520, -5, nullptr},
        {50, 430, nullptr},  // where Image11 would be in a taller window
        {400, 200, "Form_MouseMove b0"},
    };
    for (const Case& c : cases) {
        events.log.clear();
        router.pointer_moved(c.x, c.y, 0, 0);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(events.log, c.expected ? Log{c.expected} : Log{});
    }
    EXPECT_EQ(router.cursor_at(50, 430), host::Cursor::Arrow);

    // Made taller, the window shows the exit button and hits it.
    toolkit.resize_for_test(740, 500);
    events.log.clear();
    router.pointer_moved(50, 430, 0, 0);
    EXPECT_EQ(events.log, Log{"Image11_MouseMove b0"});

    // A pressed control still follows the pointer outside the window.
    events.log.clear();
    router.button_pressed(host::kLeftButton, 520, 320, 0);
    router.pointer_moved(-20, 320, host::kLeftButton, 0);
    router.button_released(host::kLeftButton, -20, 320, 0);
    EXPECT_EQ(events.log, (Log{"Image1_MouseDown b1", "Image1_MouseMove b1", "Image1_MouseUp b1"}));
}

// Every button sinks 20 twips right and down on a left press (as the
// launcher's press handlers do) and comes back on the release. The release
// clicks on any pixel the button covered when pressed or covers sunk.
TEST(RoutingPressOffset, TheReleaseClicksWhereThePressedButtonWasOrIsSunk) {
    struct Case {
        const char* name;
        int client_height;
        int press_x, press_y, release_x, release_y;
        const char* expected_click;  // nullptr: no click
    } cases[] = {
        {"exit button, its first pixel", 500, 0, 409, 0, 409, "Image11_Click"},
        {"exit button, its first column", 500, 1, 440, 1, 440, "Image11_Click"},
        {"exit button, its first row", 500, 60, 409, 60, 409, "Image11_Click"},
        {"exit button, its last pixel", 500, 108, 464, 108, 464, "Image11_Click"},
        {"exit button cut by the client area's edge", 410, 50, 409, 50, 409, "Image11_Click"},
        {"released below the client area, where it does not show", 410, 50, 409, 50, 420, nullptr},
        {"Download, its first pixel", 357, 512, 312, 512, 312, "Image1_Click"},
        {"logo hot spot, its first pixel", 357, 608, 24, 608, 24, "Image2_Click"},
        {"Download, released on a pixel only the sunk button covers", 357, 520, 320, 672, 346,
         "Image1_Click"},
        {"Download, released one pixel beyond the sunk button", 357, 520, 320, 673, 346, nullptr},
        {"Download, released one pixel below the sunk button", 357, 520, 320, 672, 347, nullptr},
        {"exit button, released on the sunk art's new right column", 500, 50, 430, 109, 430, "Image11_Click"},
        {"exit button, released right of the sunk art", 500, 50, 430, 110, 430, nullptr},
        {"released left of the button", 357, 520, 320, 511, 320, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeToolkit toolkit(launcher::Form1_Description());
        toolkit.resize_for_test(740, c.client_height);
        Log log;
        host::FormHandlers handlers(toolkit.form().description());
        for (const char* name : {"Image1", "Image2", "Image11"}) {
            host::Control& control = toolkit.control(name);
            const auto sink = [&control](float by) {
                control.set_Left(control.Left() + by);
                control.set_Top(control.Top() + by);
            };
            host::ControlHandlers& bound = handlers.on(name);
            bound.MouseDown = [sink](const host::MouseArgs& a) {
                if (a.Button == host::kLeftButton) sink(20);
            };
            bound.MouseUp = [sink](const host::MouseArgs& a) {
                if (a.Button == host::kLeftButton) sink(-20);
            };
            bound.Click = [&log, name] { log.push_back(std::string(name) + "_Click"); };
        }
        host::Router router(toolkit.form(), handlers);
        router.button_pressed(host::kLeftButton, c.press_x, c.press_y, 0);
        router.button_released(host::kLeftButton, c.release_x, c.release_y, 0);
        EXPECT_EQ(log, c.expected_click ? Log{c.expected_click} : Log{});
    }
}

TEST_F(RoutingTest, MovedControlIsHitAtItsNewPlace) {
    host::Control& image1 = toolkit.control("Image1");
    image1.set_Left(image1.Left() + 20 * 15);  // 20 pixels right
    router.pointer_moved(515, 320, 0, 0);
    router.pointer_moved(685, 320, 0, 0);
    EXPECT_EQ(events.log, (Log{"Form_MouseMove b0", "Image1_MouseMove b0"}));
}

}  // namespace
