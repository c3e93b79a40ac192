// Press feedback and the buttons' actions. A left press sinks a button 20
// twips down and right; the left release lifts it before the action runs.
// The handlers keep no record of a press: the toolkit hands each release to
// the control that took the press, and reports every press as a press.
#include "launcher/form1.h"
#include "launcher/web_pages.h"

namespace launcher {

namespace {

constexpr float kPressOffset = 20;  // twips, 1/72 inch
constexpr const char* kPressSound = "\\KEVO\\A1_06121.WAV";

}  // namespace

void Form1::Press(std::size_t id, const host::MouseArgs& args, std::uint32_t sound_flags) {
    if (args.Button != host::kLeftButton) return;
    host::Control& control = toolkit_.control(id);
    control.set_Top(control.Top() + kPressOffset);
    control.set_Left(control.Left() + kPressOffset);
    Play_Sound(kPressSound, sound_flags);
}

bool Form1::Release(std::size_t id, const host::MouseArgs& args) {
    if (args.Button != host::kLeftButton) return false;
    host::Control& control = toolkit_.control(id);
    control.set_Top(control.Top() - kPressOffset);
    control.set_Left(control.Left() - kPressOffset);
    return true;
}

static void Open_Page(host::Toolkit& toolkit, const std::string& command_line) {
    if (!toolkit.Run_Command(command_line, host::kWindowStyleNormalFocus))
        toolkit.Report_Failure("cannot run " + command_line);
}

void Form1::Image1_MouseDown(const host::MouseArgs& args) { Press(Image1_, args, host::kSndAsync); }
void Form1::Image2_MouseDown(const host::MouseArgs& args) { Press(Image2_, args, host::kSndAsync); }
// The exit button's sound ends before its press handler returns.
void Form1::Image11_MouseDown(const host::MouseArgs& args) { Press(Image11_, args, host::kSndSync); }

void Form1::Image1_MouseUp(const host::MouseArgs& args) {
    if (Release(Image1_, args)) Open_Page(toolkit_, Product_Page_Command(Lang_ID));
}

void Form1::Image2_MouseUp(const host::MouseArgs& args) {
    if (Release(Image2_, args)) Open_Page(toolkit_, Home_Page_Command());
}

void Form1::Image11_MouseUp(const host::MouseArgs& args) { Release(Image11_, args); }

void Form1::Image11_Click() { toolkit_.Close_Window(); }

}  // namespace launcher
