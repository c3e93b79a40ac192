// The engine's start-up cycle, pointer shapes and bindings, on the fake
// backend with handlers that only record.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <stdexcept>

#include "engine/recording_events.h"
#include "fakes/fake_toolkit.h"
#include "launcher/window_description.h"

namespace {

using Log = std::vector<std::string>;

struct CycleCase {
    const char* name;
    bool close_in_load, end_in_load, open_fails;
    bool shown;
    int exit_code;
};

class EngineCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(EngineCycle, LoadDecidesThenTheWindowOpensPresentsAndGoes) {
    const CycleCase& c = GetParam();
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.open_result = !c.open_fails;
    RecordingEvents events;
    host::FormHandlers handlers = events.Bind(toolkit.form().description());
    handlers.Load = [&] {
        events.log.push_back("Form_Load");
        if (c.close_in_load) toolkit.engine().Close_Window();
        if (c.end_in_load) toolkit.engine().End_Program();
    };
    EXPECT_EQ(toolkit.engine().Run(handlers), c.exit_code);
    EXPECT_EQ(events.log, Log{"Form_Load"});
    EXPECT_EQ(toolkit.shown, c.shown);
    // A shown window has its first frame presented, and goes when the pump ends.
    EXPECT_EQ(toolkit.presents, c.shown ? 1u : 0u);
    EXPECT_EQ(toolkit.destroyed, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineCycle,
                         ::testing::Values(CycleCase{"shown", false, false, false, true, 0},
                                           CycleCase{"closed_while_loading", true, false, false, false, 0},
                                           CycleCase{"ended_while_loading", false, true, false, false, 0},
                                           CycleCase{"window_cannot_open", false, false, true, false, 1}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(EngineShow, WindowOpensAtTheFormsPlaceWithTheClientAreaInPixels) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    host::FormHandlers handlers(toolkit.form().description());
    handlers.Load = [&] {
        toolkit.form().set_Left(2895);
        toolkit.form().set_Top(2175);
    };
    toolkit.Start(std::move(handlers));
    ASSERT_TRUE(toolkit.placement.has_value());
    EXPECT_STREQ(toolkit.placement->caption, "Halvex Web Guard 2009");
    EXPECT_EQ(toolkit.placement->left, 193);
    EXPECT_EQ(toolkit.placement->top, 145);
    EXPECT_EQ(toolkit.placement->client_width, 740);
    EXPECT_EQ(toolkit.placement->client_height, 357);
    // The first frame holds the decoded poster.
    EXPECT_EQ(toolkit.frame.at(10, 10), 0xFF808080u);
}

TEST(EngineShow, EmbeddedPictureOfAnotherSizeIsReportedAndNotDrawn) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.decoded_sizes["background"] = {700, 300};
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    ASSERT_EQ(toolkit.reports.size(), 1u);
    EXPECT_EQ(toolkit.reports[0], "launcher: failed: the picture background is 700x300, not 740x357");
    EXPECT_TRUE(toolkit.form().background()->argb.empty());
    EXPECT_EQ(toolkit.frame.at(10, 10), 0xFFC04000u);  // the back colour instead
}

// Art is decoded before the first frame only where that frame shows it: the
// exit button lies below the described client area, so its picture waits
// until the window is up, unless the window opened tall enough to show it.
struct FirstFrameArtCase {
    const char* name;
    std::optional<std::pair<int, int>> opened_client_size;
    bool exit_before_first_frame;
};

class EngineFirstFrameArt : public ::testing::TestWithParam<FirstFrameArtCase> {};

TEST_P(EngineFirstFrameArt, OnlyArtInViewIsDecodedBeforeTheFirstFrame) {
    const FirstFrameArtCase& c = GetParam();
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.opened_client_size = c.opened_client_size;
    host::FormHandlers handlers(toolkit.form().description());
    ASSERT_TRUE(toolkit.engine().Start(handlers));
    ASSERT_EQ(toolkit.presents, 1u);
    const auto before_first_frame = [&](const std::string& name) {
        for (const auto& [decoded, presents] : toolkit.decoded)
            if (decoded == name) return presents == 0;
        return false;
    };
    EXPECT_TRUE(before_first_frame("background"));
    EXPECT_TRUE(before_first_frame("download_normal"));  // Image1, in view
    EXPECT_EQ(before_first_frame("exit"), c.exit_before_first_frame);
    const host::Frame first = toolkit.frame;

    // Once the window is up every picture is there, and a frame composed
    // now is the first one: nothing the first frame showed was missing.
    EXPECT_EQ(toolkit.engine().Pump(), 0);
    for (const host::PictureRef& picture : toolkit.form().embedded_pictures())
        EXPECT_FALSE(picture->argb.empty()) << picture->source;
    host::Frame later;
    host::compose(toolkit.form(), later);
    EXPECT_EQ(later.width, first.width);
    EXPECT_EQ(later.height, first.height);
    EXPECT_TRUE(later.argb == first.argb);
    EXPECT_TRUE(toolkit.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, EngineFirstFrameArt,
                         ::testing::Values(FirstFrameArtCase{"described_size", std::nullopt, false},
                                           // 6130 twips down: the exit button starts at row 409.
                                           FirstFrameArtCase{"opened_taller", std::pair{740, 420}, true},
                                           FirstFrameArtCase{"opened_just_short_of_it", std::pair{740, 409},
                                                             false}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(EngineShow, AFrameThatDoesNotFitInMemoryEndsTheRunWithOneLine) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.present_throws = true;
    host::FormHandlers handlers(toolkit.form().description());
    EXPECT_EQ(toolkit.engine().Run(handlers), 1);
    ASSERT_EQ(toolkit.reports.size(), 1u);
    EXPECT_EQ(toolkit.reports[0],
              "launcher: failed: cannot show the window: no memory for a frame of 740x357 pixels");
    EXPECT_TRUE(toolkit.destroyed);
}

// The window is given a size no frame fits (a WM_SIZE of 0xFFFFFFFF): the
// line names the frame that was tried, not the size the window opened at.
TEST(EngineShow, AFrameThatDoesNotFitAfterAResizeIsNamedBySize) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    host::FormHandlers handlers(toolkit.form().description());
    ASSERT_TRUE(toolkit.engine().Start(handlers));
    toolkit.queued_events.push_back([&] {
        toolkit.resize_for_test(65535, 65535);
        toolkit.present_throws = true;
    });
    EXPECT_EQ(toolkit.engine().Pump(), 0);
    EXPECT_EQ(toolkit.reports,
              Log{"launcher: failed: cannot draw the window: no memory for a frame of 65535x65535 pixels"});
}

TEST(EnginePointer, ShapeFollowsTheControlUnderThePointerAndIsSetOnlyOnChange) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    host::Engine& engine = toolkit.engine();
    engine.pointer_moved(640, 40, 0, 0);  // the logo hot spot: a hand
    engine.pointer_moved(641, 41, 0, 0);
    EXPECT_EQ(toolkit.cursor_shown, host::Cursor::Hand);
    engine.pointer_moved(100, 100, 0, 0);  // the poster: the arrow
    EXPECT_EQ(toolkit.cursor_shown, host::Cursor::Arrow);
    EXPECT_EQ(toolkit.cursor_changes, 2u);
}

// Handlers follow the control's name, wherever it stands in the description.
TEST(EngineBinding, ReorderedDescriptionKeepsEachHandlerOnItsControl) {
    host::FormDescription reversed = launcher::Form1_Description();
    std::reverse(reversed.controls.begin(), reversed.controls.end());
    fakes::FakeToolkit toolkit(reversed);
    RecordingEvents events;
    events.form = &toolkit.form();
    const host::FormHandlers handlers = events.Bind(reversed);
    host::Router router(toolkit.form(), handlers);
    toolkit.form().control("Image3").set_Visible(false);
    toolkit.form().control("Image4").set_Visible(false);
    router.pointer_moved(520, 320, 0, 0);                  // Image1
    router.button_pressed(host::kLeftButton, 15, 340, 0);  // the check box
    router.button_released(host::kLeftButton, 15, 340, 0);
    EXPECT_EQ(events.log, (Log{"Image1_MouseMove b0", "Check1_Click value 1"}));
}

TEST(EngineBinding, UnknownControlNameFailsAtOnce) {
    host::FormHandlers handlers(launcher::Form1_Description());
    EXPECT_THROW(handlers.on("Image99"), std::logic_error);
    EXPECT_THROW((void)launcher::Form1_Description().index_of("image1"), std::logic_error);
}

TEST(EngineAccessibility, TheBackendReachesTheEngineItServes) {
    // A backend exports the tree through the engine's own calls, whatever
    // else it was handed as toolkit.
    struct Backend : fakes::FakeBackend {
        host::Engine* attached() { return engine(); }
    } backend;
    EXPECT_EQ(backend.attached(), nullptr);
    host::Engine engine(launcher::Form1_Description(), backend);
    EXPECT_EQ(backend.attached(), &engine);
}

TEST(EngineAccessibility, ChildrenInTabOrderWithRolesPlacesStatesThenThePoster) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    RecordingEvents events;
    events.form = &toolkit.form();
    host::FormHandlers handlers = events.Bind(toolkit.form().description());
    handlers.Load = [&] {
        toolkit.form().control("Image3").set_Visible(false);
        toolkit.form().control("Image4").set_Visible(false);
    };
    toolkit.Start(std::move(handlers));
    host::Engine& engine = toolkit.engine();

    struct Expected {
        const char* name;
        host::AccessibleRole role;
        int left, top, width, height;
        bool focused, checkable;
        const char* action;
    } expected[] = {
        {"Don't Show This !", host::AccessibleRole::CheckBox, 11, 336, 13, 14, true, true, "Check"},
        {"Download", host::AccessibleRole::PushButton, 512, 312, 160, 34, false, false, "Press"},
        {"Halvex home page", host::AccessibleRole::Link, 608, 24, 73, 49, false, false, "Jump"},
        {"Halvex Web Guard 2009", host::AccessibleRole::Graphic, 0, 0, 740, 357, false, false, ""},
    };
    const std::vector<host::AccessibleNode> nodes = engine.accessible_children();
    ASSERT_EQ(nodes.size(), std::size(expected));  // the exit button is out of sight
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(nodes[i].name, e.name);
        EXPECT_EQ(nodes[i].role, e.role);
        EXPECT_EQ((std::vector<int>{nodes[i].left, nodes[i].top, nodes[i].width, nodes[i].height}),
                  (std::vector<int>{e.left, e.top, e.width, e.height}));
        EXPECT_EQ(nodes[i].focused, e.focused);
        EXPECT_EQ(nodes[i].checkable, e.checkable);
        EXPECT_EQ(nodes[i].default_action, e.action);
    }
    EXPECT_NE(nodes[3].description.find("Download"), std::string::npos);

    // Default actions are left clicks; the poster has none.
    EXPECT_TRUE(engine.do_default_action(2));
    EXPECT_TRUE(engine.do_default_action(0));
    EXPECT_FALSE(engine.do_default_action(3));
    EXPECT_EQ(events.log, (Log{"Image2_MouseDown b1", "Image2_MouseUp b1", "Check1_Click value 1"}));
    EXPECT_TRUE(engine.accessible_children()[0].checked);
    EXPECT_EQ(engine.accessible_children()[0].default_action, "Uncheck");
    EXPECT_TRUE(engine.focus_child(1));
    EXPECT_TRUE(engine.accessible_children()[1].focused);
}

}  // namespace

namespace {

// The window follows the screen's density: sizes and places in twips come
// out in real pixels, and the art set nearest to it is drawn.
TEST(EngineDensity, WindowAndArtFollowTheScreensDensity) {
    struct Case {
        const char* what;
        float twips_per_pixel;
        bool has_2x_art;
        int client_width, client_height, left, top;
        int art_scale, poster_drawn_width;
    } cases[] = {
        {"96 dpi", 15, true, 740, 357, 193, 145, 1, 740},
        {"120 dpi (125 %)", 12, true, 925, 446, 241, 181, 1, 925},
        {"144 dpi (150 %)", 10, true, 1110, 536, 290, 218, 2, 1110},
        {"192 dpi (200 %)", 7.5, true, 1480, 714, 386, 290, 2, 1480},
        {"192 dpi without 2x art", 7.5, false, 1480, 714, 386, 290, 1, 1480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeToolkit toolkit(launcher::Form1_Description(), c.twips_per_pixel);
        if (!c.has_2x_art)
            for (const char* name :
                 {"background_2x", "download_normal_2x", "download_highlight_2x", "exit_2x"})
                toolkit.decoded_sizes[name] = {1, 1};  // not the art it claims to be
        host::FormHandlers handlers(toolkit.form().description());
        handlers.Load = [&] {
            (void)toolkit.engine().Screen_Metrics();
            toolkit.form().set_Left(2895);
            toolkit.form().set_Top(2175);
        };
        toolkit.Start(std::move(handlers));
        ASSERT_TRUE(toolkit.placement.has_value());
        EXPECT_EQ(toolkit.placement->client_width, c.client_width);
        EXPECT_EQ(toolkit.placement->client_height, c.client_height);
        EXPECT_EQ(toolkit.placement->left, c.left);
        EXPECT_EQ(toolkit.placement->top, c.top);
        EXPECT_EQ(toolkit.form().background()->scale, c.art_scale);
        EXPECT_EQ(toolkit.form().background()->width, 740 * c.art_scale);
        // Controls keep their size in twips, whatever art they show.
        EXPECT_EQ(toolkit.form().control("Image1").Width(), 2400);
        // The poster covers the whole client area, scaled where it must be.
        EXPECT_EQ(toolkit.frame.at(c.poster_drawn_width - 1, 10), 0xFF808080u);
        EXPECT_TRUE(c.has_2x_art || c.art_scale == 1 || toolkit.reports.empty());
    }
}

TEST(EngineDensity, DensityChangeWhileShownRelaysTheArtOut) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    ASSERT_EQ(toolkit.form().background()->scale, 1);
    toolkit.form().mark_drawn();
    toolkit.density_changed_for_test(7.5);
    EXPECT_EQ(toolkit.form().background()->scale, 2);
    EXPECT_TRUE(toolkit.form().needs_redraw());
    int width = 0, height = 0;
    host::client_size(toolkit.form(), width, height);
    EXPECT_EQ(width, 1480);
    EXPECT_EQ(height, 714);
}

TEST(EngineDensity, SharpSiblingOfAFileIsTakenAt2x) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description(), 7.5);
    toolkit.picture_files["\\Lumar\\Clk11_2x.jpg"] = fakes::Solid_Picture(218, 112, 0xFF00FF00u);
    toolkit.picture_files["\\Lumar\\Btn11.jpg"] = fakes::Solid_Picture(109, 56, 0xFF0000FFu);
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    (void)toolkit.engine().Screen_Metrics();
    const host::PictureRef sharp = toolkit.engine().Load_Picture("\\Lumar\\Clk11.jpg");
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->scale, 2);
    const host::PictureRef plain = toolkit.engine().Load_Picture("\\Lumar\\Btn11.jpg");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale, 1);
    EXPECT_EQ(
        toolkit.loaded_paths,
        (std::vector<std::string>{"\\Lumar\\Clk11_2x.jpg", "\\Lumar\\Btn11_2x.jpg", "\\Lumar\\Btn11.jpg"}));
}

// A picture file is decoded once while it stays the same, and again once it
// changed; a file that failed is remembered as failed until it changes; a
// backend that cannot tell files apart reads them every time.
TEST(EnginePictures, AFileIsDecodedOnceUntilItChanges) {
    fakes::FakeToolkit toolkit(launcher::Form1_Description());
    toolkit.picture_files["\\Lumar\\Clk11.jpg"] = fakes::Solid_Picture(109, 56, 0xFF00FF00u);
    toolkit.picture_files["\\Lumar\\Btn11.jpg"] = fakes::Solid_Picture(109, 56, 0xFF0000FFu);
    toolkit.Start(host::FormHandlers(toolkit.form().description()));
    host::Engine& engine = toolkit.engine();
    struct Step {
        const char* what;
        const char* path;
        const char* identity;  // nullptr: the backend cannot say
        bool present;
        bool loads;
        bool same_as_before;
    } steps[] = {
        {"first entry", "\\Lumar\\Clk11.jpg", "v1", true, true, false},
        {"second entry, same file", "\\Lumar\\Clk11.jpg", "v1", true, false, true},
        {"the other file", "\\Lumar\\Btn11.jpg", "b1", true, true, false},
        {"the file replaced", "\\Lumar\\Clk11.jpg", "v2", true, true, false},
        {"the replacement again", "\\Lumar\\Clk11.jpg", "v2", true, false, true},
        {"a version that fails", "\\Lumar\\Clk11.jpg", "v3", false, true, false},
        {"the failing version again: not read", "\\Lumar\\Clk11.jpg", "v3", false, false, false},
        {"back, with the identity it had", "\\Lumar\\Clk11.jpg", "v2", true, true, false},
        {"a failure without identity", "\\Lumar\\Btn11.jpg", nullptr, false, true, false},
        {"no identity: read every time", "\\Lumar\\Btn11.jpg", nullptr, true, true, false},
        {"no identity, again", "\\Lumar\\Btn11.jpg", nullptr, true, true, false},
    };
    std::map<std::string, host::PictureRef> last;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.identity)
            toolkit.file_identities[step.path] = step.identity;
        else
            toolkit.file_identities.erase(step.path);
        const host::PictureRef kept = toolkit.picture_files[step.path];
        if (!step.present) toolkit.picture_files.erase(step.path);
        toolkit.loaded_paths.clear();
        const host::PictureRef got = engine.Load_Picture(step.path);
        EXPECT_EQ(!toolkit.loaded_paths.empty(), step.loads);
        EXPECT_EQ(static_cast<bool>(got), step.present);
        if (got) {
            EXPECT_EQ(got == last[step.path], step.same_as_before);
            // A new decode in the fake is a new picture object.
            toolkit.picture_files[step.path] = std::make_shared<host::Picture>(*got);
            last[step.path] = got;
        } else {
            toolkit.picture_files[step.path] = kept;
        }
    }
}

// The place is kept where the window fits; else it moves left or up only as
// far as needed, never past the work area's left or top edge.
TEST(EnginePlacement, WindowIsKeptInsideTheWorkArea) {
    struct Case {
        const char* what;
        host::WorkArea area;
        int left, top, width, height;
        int want_left, want_top;
    } cases[] = {
        {"fits", {0, 0, 1024, 738, 0, 0, 8, 30}, 193, 145, 740, 357, 193, 145},
        {"800x600: right edge over", {0, 0, 800, 570, 0, 0, 8, 30}, 81, 61, 740, 357, 52, 61},
        {"800x480 netbook", {0, 0, 800, 450, 0, 0, 8, 30}, 193, 145, 740, 357, 52, 63},
        {"panel at the top", {0, 24, 800, 456, 0, 0, 8, 30}, 193, 145, 740, 357, 52, 93},
        {"wider than the area", {0, 0, 640, 480, 0, 0, 8, 30}, 0, 0, 740, 357, 0, 0},
        {"client placed, frame around it", {0, 0, 800, 600, 4, 24, 8, 28}, 81, 61, 740, 357, 56, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::WindowPlacement placement{"", c.left, c.top, c.width, c.height};
        host::Engine::Keep_On_Screen(c.area, placement);
        EXPECT_EQ(placement.left, c.want_left);
        EXPECT_EQ(placement.top, c.want_top);
    }
}

}  // namespace
