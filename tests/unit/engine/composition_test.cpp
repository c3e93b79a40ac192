// The composed frame: what a person sees in the client area.
#include <gtest/gtest.h>

#include <limits>
#include <new>

#include "fakes/fake_toolkit.h"
#include "launcher/window_description.h"

namespace {


// Poster colour; like the other colours here it is ARGB with alpha 0xFF, fully opaque.
constexpr std::uint32_t kPoster = 0xFF102030u;
constexpr std::uint32_t kButton = 0xFF0000FFu;
constexpr std::uint32_t kHighlight = 0xFF00FF00u;
// Alpha 0, so compose must let the pixel below show through; used for the Download art's two left
// columns.
constexpr std::uint32_t kClear = 0x00FFFFFFu;
constexpr std::uint32_t kCheckGround = 0xFFFF8000u;
constexpr std::uint32_t kExit = 0xFFFFFF00u;
constexpr std::uint32_t kBack = 0xFFC04000u;  // the form's back colour

// Fills the form's embedded pictures in place, as a backend's decoder does:
// the poster one colour, the Download art a button whose two left columns are
// transparent.
void Decode_Test_Art(host::FormState& form) {
    // Each embedded picture gets a solid colour chosen by its source name, with any other source,
    // such as download_normal, taking kButton. The pixel count is widened to size_t before
    // multiplying. Then download_normal's columns 0 and 1 of every row become kClear.
    for (const host::PictureRef& p : form.embedded_pictures()) {
        const std::uint32_t colour = p->source == std::string("background")           ? kPoster
                                     : p->source == std::string("download_highlight") ? kHighlight
                                     : p->source == std::string("exit")               ? kExit
                                                                                      : kButton;
        p->argb.assign(static_cast<std::size_t>(p->width) * p->height, colour);
        if (p->source == std::string("download_normal"))
            for (int y = 0; y < p->height; ++y)
                for (int x = 0; x < 2; ++x) p->argb[static_cast<std::size_t>(y) * p->width + x] = kClear;
    }
}

// Every test starts with art decoded and Image3 and Image4 hidden, so the poster shows at their
// places and Image1 is the one button drawn.
class CompositionTest : public ::testing::Test {
protected:
    CompositionTest() : toolkit(launcher::Form1_Description()) {
        Decode_Test_Art(toolkit.form());
        toolkit.control("Image3").set_Visible(false);
        toolkit.control("Image4").set_Visible(false);
    }
    host::Frame compose() {
        host::Frame frame;
        host::compose(toolkit.form(), frame);
        return frame;
    }
    fakes::FakeToolkit toolkit;
};

// The client area is 740 by 357 pixels. Image1 spans columns 512 to 671, 160 pixels; its first two
// columns are transparent, so kButton first appears at 514, and column 672 is poster again.
TEST_F(CompositionTest, PosterFillsTheClientAreaAndTheButtonLiesOverIt) {
    const host::Frame frame = compose();
    ASSERT_EQ(frame.width, 740);
    ASSERT_EQ(frame.height, 357);
    EXPECT_EQ(frame.at(0, 0), kPoster);
    EXPECT_EQ(frame.at(739, 356), kPoster);
    EXPECT_EQ(frame.at(511, 320), kPoster);
    EXPECT_EQ(frame.at(514, 320), kButton);
    EXPECT_EQ(frame.at(671, 345), kButton);
    EXPECT_EQ(frame.at(672, 345), kPoster);
}

TEST_F(CompositionTest, TransparentPixelsShowThePoster) {
    const host::Frame frame = compose();
    EXPECT_EQ(frame.at(512, 320), kPoster);
    EXPECT_EQ(frame.at(513, 320), kPoster);
    EXPECT_EQ(frame.at(514, 320), kButton);
}

// Image2 has no art in the described form, so its place shows the poster just as the hidden
// holders do.
TEST_F(CompositionTest, HiddenHoldersAreNotDrawnAndTheLogoHotSpotDrawsNothing) {
    const host::Frame frame = compose();
    EXPECT_EQ(frame.at(200, 320), kPoster);  // Image4's place
    EXPECT_EQ(frame.at(360, 320), kPoster);  // Image3's place
    EXPECT_EQ(frame.at(640, 40), kPoster);   // Image2
}

// A Picture or Left equal to the current one is no change, so needs_redraw stays false; a
// different picture marks the form, and Image1 then holds Image3's very object.
TEST_F(CompositionTest, SharedPictureShowsAtOnceAndOnlyRealChangesAskForARedraw) {
    compose();
    EXPECT_FALSE(toolkit.form().needs_redraw());
    host::Control& image1 = toolkit.control("Image1");
    image1.set_Picture(toolkit.control("Image4").Picture());  // the same object
    image1.set_Left(image1.Left());
    EXPECT_FALSE(toolkit.form().needs_redraw());

    image1.set_Picture(toolkit.control("Image3").Picture());
    EXPECT_TRUE(toolkit.form().needs_redraw());
    EXPECT_EQ(image1.Picture().get(), toolkit.control("Image3").Picture().get());
    EXPECT_EQ(compose().at(600, 320), kHighlight);
}

// The unticked box has a 0xFF404040 border and a white inside; setting Value to 1 must alter more
// than 10 of its pixels.
TEST_F(CompositionTest, CheckBoxSitsOnItsGroundAndShowsItsValue) {
    const host::Frame unticked = compose();
    toolkit.control("Check1").set_Value(1);
    const host::Frame ticked = compose();
    // The control covers pixels 11..23 by 336..349: a 13-pixel box with a
    // border, on its orange ground below it.
    EXPECT_EQ(unticked.at(11, 336), 0xFF404040u);
    EXPECT_EQ(unticked.at(23, 348), 0xFF404040u);
    EXPECT_EQ(unticked.at(17, 349), kCheckGround);
    EXPECT_EQ(unticked.at(24, 337), kPoster);
    EXPECT_EQ(unticked.at(10, 337), kPoster);
    EXPECT_EQ(unticked.at(17, 342), 0xFFFFFFFFu);
    int changed = 0;
    for (int y = 336; y < 350; ++y)
        for (int x = 11; x < 24; ++x) changed += unticked.at(x, y) != ticked.at(x, y);
    EXPECT_GT(changed, 10);  // the tick
}

// mark_dirty makes the form need a redraw again, which the in-place compose must clear. With
// stride 740 + 7 = 747, only the first 740 values of each row may change, and they must equal the
// normally composed frame.
TEST_F(CompositionTest, ComposedInPlaceWithAWiderRowMatchesTheFrameAndLeavesThePaddingAlone) {
    const host::Frame frame = compose();
    toolkit.form().mark_dirty();
    constexpr int kPadding = 7;
    constexpr std::uint32_t kUntouched = 0x12345678u;
    const int stride = frame.width + kPadding;
    std::vector<std::uint32_t> surface(static_cast<std::size_t>(stride) * frame.height, kUntouched);
    host::compose(toolkit.form(), host::FrameView{surface.data(), frame.width, frame.height, stride});
    EXPECT_FALSE(toolkit.form().needs_redraw());
    int mismatches = 0;
    int padding_touched = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < stride; ++x) {
            const std::uint32_t got = surface[static_cast<std::size_t>(y) * stride + x];
            if (x < frame.width)
                mismatches += got != frame.at(x, y);
            else
                padding_touched += got != kUntouched;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(padding_touched, 0);
}

// At 15 twips per pixel 12000 twips give 800 columns; the poster stops at column 739 and column
// 740 takes the back colour.
TEST(CompositionSmallPoster, BackgroundColourShowsWherePosterDoesNotReach) {
    host::FormDescription wide = launcher::Form1_Description();
    wide.client_width = 12000;  // 800 pixels, wider than the poster
    fakes::FakeToolkit toolkit(wide);
    Decode_Test_Art(toolkit.form());
    host::Frame frame;
    host::compose(toolkit.form(), frame);
    EXPECT_EQ(frame.at(739, 10), kPoster);
    EXPECT_EQ(frame.at(740, 10), 0xFFC04000u);
}

// The window made taller, wider or smaller than described by a window
// manager or a resize tool: the frame takes the client area's real size, the
// back colour shows wherever the poster does not reach, and the exit button
// (pixels 0..108 by 409..464) is drawn wherever it meets the client area.
TEST(CompositionAtTheRealClientSize, BackColourAndEveryControlWhereTheyShow) {
    struct Probe {
        int x, y;
        std::uint32_t expected;
    };
    // In "exit button cut by the bottom edge" a height of 410 leaves only row 409 of the button;
    // in "smaller" the cropped poster covers every pixel.
    struct Case {
        const char* name;
        int width, height;
        std::vector<Probe> probes;
    } cases[] = {
        {"taller",
         740,
         500,
         {{739, 356, kPoster},
          {200, 357, kBack},
          {0, 357, kBack},
          {0, 408, kBack},
          {0, 409, kExit},
          {108, 464, kExit},
          {109, 430, kBack},
          {50, 465, kBack},
          {739, 499, kBack},
          {600, 320, kButton}}},
        {"wider", 900, 357, {{739, 10, kPoster}, {740, 10, kBack}, {899, 356, kBack}, {600, 320, kButton}}},
        {"taller and wider",
         800,
         420,
         {{740, 0, kBack}, {799, 419, kBack}, {50, 419, kExit}, {0, 409, kExit}, {150, 419, kBack}}},
        {"exit button cut by the bottom edge",
         740,
         410,
         {{0, 409, kExit}, {108, 409, kExit}, {200, 409, kBack}}},
        {"smaller", 600, 300, {{0, 0, kPoster}, {599, 299, kPoster}}},
    };
    // Decode_Test_Art runs after Start so the test colours are what Present draws; the presented
    // frame takes the resized size exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeToolkit toolkit(launcher::Form1_Description());
        toolkit.Start(host::FormHandlers(toolkit.form().description()));
        Decode_Test_Art(toolkit.form());
        toolkit.resize_for_test(c.width, c.height);
        EXPECT_TRUE(toolkit.form().needs_redraw());
        std::string error;
        ASSERT_TRUE(toolkit.Present(toolkit.form(), error));
        ASSERT_EQ(toolkit.frame.width, c.width);
        ASSERT_EQ(toolkit.frame.height, c.height);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            EXPECT_EQ(toolkit.frame.at(p.x, p.y), p.expected);
        }
    }
}

// The described 740 by 357 pixels at 15 twips per pixel become 1480 by 714 at 7.5, replacing the
// earlier 740 by 500 resize until the later resize sets 1000.
TEST(CompositionAtTheRealClientSize, ADensityChangeTakesTheDescribedSizeAgainUntilTheWindowSaysOtherwise) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    toolkit.resize_for_test(740, 500);
    toolkit.density_changed_for_test(7.5);
    host::Frame frame;
    host::compose(toolkit.form(), frame);
    EXPECT_EQ(frame.width, 1480);
    EXPECT_EQ(frame.height, 714);
    toolkit.resize_for_test(1480, 1000);
    host::compose(toolkit.form(), frame);
    EXPECT_EQ(frame.height, 1000);
}

// A client area of more pixels than the process can address (a 32-bit
// program told 65535 x 65535) fails like an allocation, which the engine
// reports in one line, and the frame keeps its last size and pixels.
TEST(CompositionAtTheRealClientSize, AFrameLargerThanMemoryCanHoldFailsAsAnAllocationAndKeepsTheLastFrame) {
    // compose throws std::bad_alloc before touching the frame, so its size and pixels stay those
    // of the first compose and the form still needs a redraw.
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    host::Frame frame;
    host::compose(toolkit.form(), frame);
    const std::vector<std::uint32_t> last = frame.argb;
    toolkit.resize_for_test(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    EXPECT_THROW(host::compose(toolkit.form(), frame), std::bad_alloc);
    EXPECT_EQ(frame.width, 740);
    EXPECT_EQ(frame.height, 357);
    EXPECT_EQ(frame.argb, last);
    EXPECT_TRUE(toolkit.form().needs_redraw());
}

// Undecoded pictures hold no pixels, so a point inside Image1 shows the back colour, the value of
// kBack.
TEST(CompositionUndecoded, PicturesNotYetDecodedLeaveTheBackgroundColour) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    host::Frame frame;
    host::compose(toolkit.form(), frame);
    EXPECT_EQ(frame.at(600, 320), 0xFFC04000u);
}

}  // namespace
