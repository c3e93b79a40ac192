// Keyboard focus and keys, through the real router with the launcher's own
// window description (Image3 and Image4 hidden, as after loading).
#include <gtest/gtest.h>

#include "engine/recording_events.h"
#include "fakes/fake_toolkit.h"
#include "host/engine/compositor.h"
#include "launcher/window_description.h"

namespace {

using host::Key;
using Log = std::vector<std::string>;

class KeyboardTest : public ::testing::Test {
protected:
    // Members are built in declaration order (description, toolkit, events, handlers, router), so
    // handlers bind to an existing events and the router gets the form of a toolkit that is
    // already built; reordering the members would break this. TallKeyboardTest passes 8000 here in
    // place of the default 5355.
    explicit KeyboardTest(float client_height = 5355)
        : description(Described(client_height)),
          toolkit(description),
          handlers(events.Bind(description)),
          router(toolkit.form(), handlers) {
        // With form set, Check1_Click logs the box's value as it stands when the handler runs,
        // which is how the tests see whether a key ticked the box.
        events.form = &toolkit.form();
        // Image3 and Image4 are hidden before settle_focus, so the first focus is chosen only
        // among the controls that are still visible.
        toolkit.control("Image3").set_Visible(false);
        toolkit.control("Image4").set_Visible(false);
        // Picks the starting focus; every fixture test starts from Check1.
        router.settle_focus();
    }
    // Copies the launcher's own description and changes only the client height, so both fixtures
    // share every other layout value.
    static host::FormDescription Described(float client_height) {
        host::FormDescription d = launcher::Form1_Description();
        d.client_height = client_height;
        return d;
    }
    // Gives the focused control's name, or "none" when the form's focus optional is empty.
    std::string focused() {
        return toolkit.form().focus() ? toolkit.form().control(*toolkit.form().focus()).name() : "none";
    }

    host::FormDescription description;
    fakes::FakeToolkit toolkit;
    RecordingEvents events;
    host::FormHandlers handlers;
    host::Router router;
};

TEST_F(KeyboardTest, TabCyclesBoxDownloadLogoAndShiftTabGoesBack) {
    EXPECT_EQ(focused(), "Check1");
    std::vector<std::string> forward, backward;
    // Four Tabs from Check1 pass through a cycle of three controls and wrap: Image1, Image2,
    // Check1, then Image1 again.
    for (int i = 0; i < 4; ++i) {
        fakes::Tap_Key(router, Key::Tab);
        forward.push_back(focused());
    }
    // Shift+Tab starts from Image1, where the forward loop stopped, and walks the same cycle
    // backwards, wrapping past Check1 to Image2.
    for (int i = 0; i < 4; ++i) {
        fakes::Tap_Key(router, Key::Tab, host::kShiftMask);
        backward.push_back(focused());
    }
    // The exit button lies below the client area: it is not reachable.
    EXPECT_EQ(forward, (std::vector<std::string>{"Image1", "Image2", "Check1", "Image1"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"Check1", "Image2", "Image1", "Check1"}));
    // Moving the focus by keyboard raises no control handler.
    EXPECT_TRUE(events.log.empty());
}

// The client height of 8000 (instead of 5355) brings Image11, the exit button, inside the client
// area.
class TallKeyboardTest : public KeyboardTest {
protected:
    TallKeyboardTest() : KeyboardTest(8000) {}
};

TEST_F(TallKeyboardTest, VisibleExitButtonJoinsTheCycle) {
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        fakes::Tap_Key(router, Key::Tab);
        seen.push_back(focused());
    }
    // Image11 joins the cycle between Image2 and Check1.
    EXPECT_EQ(seen, (std::vector<std::string>{"Image1", "Image2", "Image11", "Check1"}));
    // Enter on it is a left click: down, up, click.
    fakes::Tap_Key(router, Key::Tab, host::kShiftMask);
    fakes::Tap_Key(router, Key::Enter);
    EXPECT_EQ(events.log, (Log{"Image11_MouseDown b1", "Image11_MouseUp b1", "Image11_Click"}));
}

// The window manager changes the window's size while it is up: the exit
// button joins the Tab cycle while it shows. Shrunk over it while it has the
// focus, it keeps the focus, and the next Tab goes on to the box.
TEST(KeyboardInAResizedWindow, TheExitButtonJoinsTheCycleOnlyWhileItShows) {
    // Unlike the fixture, the toolkit here is started with the recording handlers and supplies its
    // own router, so resize_for_test acts on the same router.
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    RecordingEvents events;
    toolkit.Start(events.Bind(toolkit.form().description()));
    host::Router& router = toolkit.router();
    // Presses Tab count times and records the focused name after each press.
    const auto tabs = [&](int count) {
        std::vector<std::string> seen;
        for (int i = 0; i < count; ++i) {
            fakes::Tap_Key(router, Key::Tab);
            seen.push_back(toolkit.form().focus() ? toolkit.form().control(*toolkit.form().focus()).name()
                                                  : "none");
        }
        return seen;
    };
    EXPECT_EQ(tabs(3), (std::vector<std::string>{"Image1", "Image2", "Check1"}));
    // At 500 rows the exit button is inside the window; continuing from Check1, three Tabs reach
    // Image11.
    toolkit.resize_for_test(740, 500);
    EXPECT_EQ(tabs(3), (std::vector<std::string>{"Image1", "Image2", "Image11"}));
    // At 357 rows the exit button is out of view again while it still holds the focus, and the
    // check below shows it keeps it.
    toolkit.resize_for_test(740, 357);
    EXPECT_EQ(toolkit.form().focus(), toolkit.form().description().index_of("Image11"));
    // The next Tab leaves the hidden exit button for Check1, then wraps to Image1.
    EXPECT_EQ(tabs(2), (std::vector<std::string>{"Check1", "Image1"}));
}

// The focus belongs to the control the user chose. Shrunk to 300 pixels,
// the window hides the box and Download (rows 312..349) but shows the logo.
TEST(KeyboardInAResizedWindow, AControlOutOfViewKeepsTheFocusAndTakesNoKey) {
    using Keys = std::vector<std::pair<Key, std::int16_t>>;
    // Kept as int16_t so it fits the mask half of the Keys pairs.
    const std::int16_t shift = host::kShiftMask;
    // Each case: Tabs from Check1 at full size, shrink to 300 rows, keys while small, expected
    // focus, an optional restore to 357 rows, more keys, then the expected log, box value and
    // closed flag.
    struct Case {
        const char* what;
        int tabs_before;  // from the box, in the full window
        Keys keys_while_small;
        std::string focus_while_small;
        bool restore;
        Keys keys_after;
        Log log;
        std::int16_t box_value;
        bool closed = false;
    } cases[] = {
        {"shrunk and restored: Space ticks the box",
         0,
         {},
         "Check1",
         true,
         {{Key::Space, 0}},
         {"Check1_Click value 1"},
         1},
        {"Escape while the box is out of view still closes the form",
         0,
         {},
         "Check1",
         false,
         {{Key::Escape, 0}},
         {},
         0,
         true},
        {"Space while the box is out of view does nothing", 0, {{Key::Space, 0}}, "Check1", false, {}, {}, 0},
        {"Enter while Download is out of view does nothing",
         1,
         {{Key::Enter, 0}},
         "Image1",
         false,
         {},
         {},
         0},
        {"Tab goes on to the next control in view", 0, {{Key::Tab, 0}}, "Image2", false, {}, {}, 0},
        {"Shift+Tab from Download wraps to the logo, the one in view",
         1,
         {{Key::Tab, shift}},
         "Image2",
         false,
         {},
         {},
         0},
        {"restored after a Tab: the logo keeps the focus",
         0,
         {{Key::Tab, 0}},
         "Image2",
         true,
         {{Key::Enter, 0}},
         {"Image2_MouseDown b1", "Image2_MouseUp b1"},
         0},
    };
    // Each case builds a fresh toolkit, so focus, the box's value and the closed flag never carry
    // over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeToolkit toolkit(launcher::Form1_Description());
        RecordingEvents events;
        events.form = &toolkit.form();
        toolkit.Start(events.Bind(toolkit.form().description()));
        // Drops whatever starting the toolkit logged, so c.log compares only what the keys caused.
        events.log.clear();
        host::Router& router = toolkit.router();
        const auto focused = [&] {
            return toolkit.form().focus() ? toolkit.form().control(*toolkit.form().focus()).name() : "none";
        };
        // One Tab moves the focus from Check1 to Image1 (Download).
        for (int i = 0; i < c.tabs_before; ++i) fakes::Tap_Key(router, Key::Tab);
        // At 300 rows the box and Download (rows 312..349) are out of view, but the logo is still
        // shown.
        toolkit.resize_for_test(740, 300);
        for (const auto& [key, mask] : c.keys_while_small) fakes::Tap_Key(router, key, mask);
        EXPECT_EQ(focused(), c.focus_while_small);
        // Restores the full 357-row window, where the box and Download are back in view.
        if (c.restore) toolkit.resize_for_test(740, 357);
        for (const auto& [key, mask] : c.keys_after) fakes::Tap_Key(router, key, mask);
        EXPECT_EQ(events.log, c.log);
        EXPECT_EQ(toolkit.control("Check1").Value(), c.box_value);
        EXPECT_EQ(toolkit.form().closed(), c.closed);
    }
}

// Space on the box ticks it only on release; Enter on the box does nothing; on Image1 or Image2
// either key gives MouseDown on press and MouseUp on release; any other key does nothing.
TEST_F(KeyboardTest, KeysOnTheFocusedControlActAsALeftClick) {
    struct Case {
        const char* what;
        int tabs;  // from the box
        Key key;
        Log while_held, after_release;
        std::int16_t box_value;
    } cases[] = {
        {"space on the box", 0, Key::Space, {}, {"Check1_Click value 1"}, 1},
        {"enter on the box", 0, Key::Enter, {}, {}, 0},
        {"space on Download", 1, Key::Space, {"Image1_MouseDown b1"}, {"Image1_MouseUp b1"}, 0},
        {"enter on the logo", 2, Key::Enter, {"Image2_MouseDown b1"}, {"Image2_MouseUp b1"}, 0},
        {"another key", 1, Key::Other, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the box to 0 and clears the focus, and settle_focus then puts it back
        // on Check1, so the tabs count starts from the box.
        toolkit.form().control("Check1").set_Value(0);
        toolkit.form().set_focus(std::nullopt);
        router.settle_focus();
        for (int i = 0; i < c.tabs; ++i) fakes::Tap_Key(router, Key::Tab);
        events.log.clear();
        router.key_pressed(c.key, 0);
        // The repeated press of a held key must not add a second MouseDown, so while_held lists at
        // most one event.
        router.key_pressed(c.key, 0);  // held: the repeat changes nothing
        EXPECT_EQ(events.log, c.while_held);
        events.log.clear();
        router.key_released(c.key, 0);
        EXPECT_EQ(events.log, c.after_release);
        EXPECT_EQ(toolkit.form().control("Check1").Value(), c.box_value);
    }
}

TEST_F(KeyboardTest, KeysWaitWhileThePointerHoldsAControl) {
    // The point 520,320 lies on Download, which starts at 512,312, so the left button holds Image1
    // through the keys below.
    router.button_pressed(host::kLeftButton, 520, 320, 0);
    fakes::Tap_Key(router, Key::Space);
    fakes::Tap_Key(router, Key::Tab);
    router.button_released(host::kLeftButton, 520, 320, 0);
    // Space and Tab pressed while the button is held leave no trace: only the pointer's down and
    // up are logged, and the focus stays on Check1.
    EXPECT_EQ(events.log, (Log{"Image1_MouseDown b1", "Image1_MouseUp b1"}));
    EXPECT_EQ(focused(), "Check1");
}

TEST_F(KeyboardTest, EscapeClosesTheForm) {
    fakes::Tap_Key(router, Key::Escape);
    EXPECT_TRUE(toolkit.form().closed());
}

TEST_F(KeyboardTest, FocusRectangleShowsOnlyOnceAKeyWasPressed) {
    // Fills the whole 740 x 357 background with one colour, so any pixel that differs from it was
    // drawn over it.
    toolkit.form().background()->argb.assign(740 * 357, 0xFF102030u);
    host::Frame frame;
    // The box is at pixels 11..23 x 336..349: its rectangle lies one pixel outside.
    const auto rectangle_drawn = [&] {
        host::compose(toolkit.form(), frame);
        // The pixel one step up and left of the box must differ from the background, and its right
        // neighbour must also differ from it.
        return frame.at(10, 335) != 0xFF102030u && frame.at(11, 335) != frame.at(10, 335);
    };
    // A pointer click on the box gives it the focus but does not turn on the focus cues, so no
    // rectangle is drawn.
    router.pointer_moved(15, 340, 0, 0);
    router.button_pressed(host::kLeftButton, 15, 340, 0);
    router.button_released(host::kLeftButton, 15, 340, 0);
    EXPECT_FALSE(toolkit.form().focus_cues());
    EXPECT_FALSE(rectangle_drawn());
    // Any key, even one the router does not act on, turns on the focus cues and asks for a redraw.
    router.key_pressed(Key::Other, 0);
    EXPECT_TRUE(toolkit.form().needs_redraw());
    EXPECT_TRUE(rectangle_drawn());
    // Moving the focus moves the rectangle (and asks for a redraw).
    fakes::Tap_Key(router, Key::Tab);
    EXPECT_TRUE(toolkit.form().needs_redraw());
    host::compose(toolkit.form(), frame);
    // After Tab moves the focus to Download, the box's corner is back to the background colour.
    EXPECT_EQ(frame.at(10, 335), 0xFF102030u);
    EXPECT_NE(frame.at(511, 311), 0xFF102030u);  // Download starts at 512, 312
}

TEST_F(KeyboardTest, ActivationIsWhatALeftClickDoes) {
    // Activation takes a description index; on Image2 it gives MouseDown and MouseUp with button
    // 1, and on Check1 it ticks the box from 0 to 1 before Click runs.
    router.activate(toolkit.form().description().index_of("Image2"));
    router.activate(toolkit.form().description().index_of("Check1"));
    EXPECT_EQ(events.log, (Log{"Image2_MouseDown b1", "Image2_MouseUp b1", "Check1_Click value 1"}));
}

}  // namespace
