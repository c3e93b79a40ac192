// Hover highlight: the state table, its invariant, and what each move costs.
#include "launcher/launcher_fixture.h"

namespace {


constexpr const char* kClk = "\\Lumar\\Clk11.jpg";
constexpr const char* kBtn = "\\Lumar\\Btn11.jpg";

class HoverTest : public LauncherTest {
protected:
    HoverTest() {
        toolkit.picture_files[kClk] = fakes::Solid_Picture(109, 56, 0xFF00FF00u, kClk);
        toolkit.picture_files[kBtn] = fakes::Solid_Picture(109, 56, 0xFF0000FFu, kBtn);
        Start();
    }

    // 0 moves over the background; 1, 2, 11 over that button.
    void Move(int where) {
        const host::MouseArgs args;
        switch (where) {
            case 0: form.Form_MouseMove(args); break;
            case 1: form.Image1_MouseMove(args); break;
            case 2: form.Image2_MouseMove(args); break;
            case 11: form.Image11_MouseMove(args); break;
            default: FAIL() << where;
        }
        Expect_Invariant();
    }

    void Expect_Invariant() {
        EXPECT_EQ(form.New_Index, form.Cur_Index);
        for (int i = 1; i <= 13; ++i)
            EXPECT_EQ(form.Hover_Flag[static_cast<std::size_t>(i)], i == form.Cur_Index ? -1 : 0)
                << "flag " << i;
    }

    // What Image1 and Image11 show: "normal", "lit" or "start".
    std::string Image1_Art() {
        const auto& p = control("Image1").Picture();
        if (p == control("Image3").Picture()) return "lit";
        if (p == control("Image4").Picture()) return "normal";
        return "other";
    }
    std::string Image11_Art() {
        const auto& p = control("Image11").Picture();
        if (p == toolkit.picture_files[kClk]) return "lit";
        if (p == toolkit.picture_files[kBtn]) return "normal";
        return "start";
    }
};

struct Transition {
    int from;                        // the button lit before the move, 0 for none
    int move;                        // where the move is
    std::vector<std::string> loads;  // Image11's files read by the move, in order
    std::string image1, image11;     // art after the move
};

class HoverTransitions : public HoverTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(HoverTransitions, OneMoveFromEachState) {
    const Transition& t = GetParam();
    if (t.from != 0) Move(t.from);
    // A state that was never lit keeps its start picture.
    toolkit.loaded_paths.clear();
    Move(t.move);
    EXPECT_EQ(form.Cur_Index, t.move);
    EXPECT_EQ(toolkit.loaded_paths, t.loads);
    EXPECT_EQ(Image1_Art(), t.image1);
    EXPECT_EQ(Image11_Art(), t.image11);
}

const std::vector<std::string> kNone;
const std::vector<std::string> kEnter11{kClk};
const std::vector<std::string> kLeave11{kBtn};

INSTANTIATE_TEST_SUITE_P(
    StateTable, HoverTransitions,
    ::testing::Values(
        // nothing lit
        Transition{0, 0, kNone, "normal", "start"}, Transition{0, 1, kNone, "lit", "start"},
        Transition{0, 2, kNone, "normal", "start"}, Transition{0, 11, kEnter11, "normal", "lit"},
        // the same button again: one flag test, nothing else
        Transition{1, 1, kNone, "lit", "start"}, Transition{2, 2, kNone, "normal", "start"},
        Transition{11, 11, kNone, "normal", "lit"},
        // straight from one button to another within one move
        Transition{1, 2, kNone, "normal", "start"}, Transition{1, 11, kEnter11, "normal", "lit"},
        Transition{2, 1, kNone, "lit", "start"}, Transition{2, 11, kEnter11, "normal", "lit"},
        Transition{11, 1, kLeave11, "lit", "normal"}, Transition{11, 2, kLeave11, "normal", "normal"},
        // back to the background
        Transition{1, 0, kNone, "normal", "start"}, Transition{2, 0, kNone, "normal", "start"},
        Transition{11, 0, kLeave11, "normal", "normal"}));

TEST_F(HoverTest, MovesThatChangeNothingNeitherRedrawNorReadFiles) {
    Move(11);
    host::Frame frame;
    host::compose(toolkit.form(), frame);
    toolkit.loaded_paths.clear();
    for (int i = 0; i < 100; ++i) Move(11);
    Move(0);
    for (int i = 0; i < 100; ++i) Move(0);
    EXPECT_EQ(toolkit.loaded_paths, kLeave11);
    host::compose(toolkit.form(), frame);
    for (int i = 0; i < 100; ++i) Move(0);
    EXPECT_FALSE(toolkit.form().needs_redraw());
}

TEST_F(HoverTest, ExitArtIsReadAgainAtEveryEntryAndExit) {
    Move(11);
    Move(0);
    toolkit.picture_files[kClk] = fakes::Solid_Picture(109, 56, 0xFF123456u, kClk);  // replaced on disk
    Move(11);
    EXPECT_EQ(control("Image11").Picture(), toolkit.picture_files[kClk]);
    EXPECT_EQ(toolkit.loaded_paths, (std::vector<std::string>{kClk, kBtn, kClk}));
}

TEST_F(HoverTest, MissingExitArtKeepsThePictureAndTheStateAndSaysWhatFailed) {
    toolkit.picture_files.erase(kClk);
    const host::PictureRef start = control("Image11").Picture();
    Move(11);  // the invariant holds as if the art had changed
    EXPECT_EQ(form.Cur_Index, 11);
    EXPECT_EQ(control("Image11").Picture(), start);
    ASSERT_EQ(toolkit.reports.size(), 1u);
    EXPECT_NE(toolkit.reports[0].find("Clk11.jpg"), std::string::npos);
    Move(0);
    EXPECT_EQ(form.Cur_Index, 0);
    EXPECT_EQ(Image11_Art(), "normal");
}

TEST_F(HoverTest, PictureAssignedAtRunTimeGivesTheControlItsSize) {
    toolkit.picture_files[kClk] = fakes::Solid_Picture(50, 20, 0xFF00FF00u, kClk);
    Move(11);
    EXPECT_EQ(control("Image11").Width(), 750);
    EXPECT_EQ(control("Image11").Height(), 300);
}

TEST_F(HoverTest, PressReleaseAndClickLeaveTheHoverStateAlone) {
    Move(1);
    host::MouseArgs left;
    left.Button = host::kLeftButton;
    form.Image1_MouseDown(left);
    form.Image1_MouseUp(left);
    form.Image11_MouseDown(left);
    form.Image11_MouseUp(left);
    EXPECT_EQ(form.Cur_Index, 1);
    EXPECT_EQ(Image1_Art(), "lit");
    Expect_Invariant();
}

TEST_F(HoverTest, WhileAButtonIsHeldTheHighlightStaysOnThePressedButton) {
    host::Router& r = router();
    r.pointer_moved(520, 320, 0, 0);  // enter Image1
    r.button_pressed(host::kLeftButton, 520, 320, 0);
    r.pointer_moved(100, 100, host::kLeftButton, 0);  // over the background
    r.pointer_moved(640, 40, host::kLeftButton, 0);   // over Image2
    EXPECT_EQ(form.Cur_Index, 1);
    EXPECT_EQ(Image1_Art(), "lit");
    r.button_released(host::kLeftButton, 640, 40, 0);
    r.pointer_moved(641, 40, 0, 0);  // follows the pointer again
    EXPECT_EQ(form.Cur_Index, 2);
    EXPECT_EQ(Image1_Art(), "normal");
    Expect_Invariant();
}

TEST_F(HoverTest, ThroughTheRouterTheCheckBoxAndLeavingTheWindowKeepTheHighlight) {
    host::Router& r = router();
    r.pointer_moved(520, 320, 0, 0);
    r.pointer_moved(15, 340, 0, 0);  // onto the check box: no handler
    EXPECT_EQ(form.Cur_Index, 1);
    r.pointer_moved(30, 340, 0, 0);  // the words beside it are the background
    EXPECT_EQ(form.Cur_Index, 0);
}

TEST_F(HoverTest, SoundsStayOffAndNoSoundFileIsTouched) {
    Move(1);
    Move(0);
    host::MouseArgs left;
    left.Button = host::kLeftButton;
    form.Image1_MouseDown(left);
    EXPECT_TRUE(system.sounds_played.empty());

    form.Sound_On = 1;  // nothing in the program does this; the switch still works
    Move(2);
    form.Image11_MouseDown(left);
    EXPECT_EQ(system.sounds_played,
              (std::vector<std::pair<std::string, std::uint32_t>>{{"\\KEVO\\Whoosh.WAV", 1},
                                                                  {"\\KEVO\\A1_06121.WAV", 0}}));
}

}  // namespace
