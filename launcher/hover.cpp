// Hover highlight: which button the pointer is over, and its art.
//
// Between events New_Index equals Cur_Index, and when Cur_Index is 1, 2 or 11
// exactly that flag is True (none for 0). Every move after the first over a
// button, and every background move with nothing lit, costs one flag test.
#include "launcher/form1.h"

namespace launcher {

namespace {

constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
constexpr std::int32_t kFirstFlag = 1;
constexpr std::int32_t kLastFlag = 13;

constexpr const char* kExitHighlightArt = "\\Lumar\\Clk11.jpg";
constexpr const char* kExitNormalArt = "\\Lumar\\Btn11.jpg";
constexpr const char* kHighlightSound = "\\KEVO\\Whoosh.WAV";

}  // namespace

void Form1::Flag_All_False() {
    for (std::int32_t i = kFirstFlag; i <= kLastFlag; ++i) Hover_Flag[static_cast<std::size_t>(i)] = kFalse;
}

void Form1::Set_Hover_Flag(std::int32_t index) {
    Flag_All_False();
    if (index >= kFirstFlag && index <= kLastFlag) Hover_Flag[static_cast<std::size_t>(index)] = kTrue;
}

// Image11's art is read from the medium at every change, never cached, so a
// file replaced on disk shows at the next entry or exit. A file that cannot be
// read leaves the picture as it was; the bookkeeping goes on as if it had
// changed, and one line says what failed.
static void Load_Exit_Art(host::Toolkit& toolkit, host::Control& image11, const char* path) {
    host::PictureRef picture = toolkit.Load_Picture(path);
    if (picture)
        image11.set_Picture(std::move(picture));
    else
        toolkit.Report_Failure(std::string("cannot load the picture ") + path);
}

void Form1::Appear_Flag(std::int32_t index) {
    switch (index) {
        case 1: toolkit_.control(Image1_).set_Picture(toolkit_.control(Image3_).Picture()); break;
        case 11: Load_Exit_Art(toolkit_, toolkit_.control(Image11_), kExitHighlightArt); break;
        default: break;  // the background and Image2 have no art
    }
}

void Form1::Disappear_Flag(std::int32_t index) {
    Play_Sound(kHighlightSound, host::kSndAsync);
    switch (index) {
        case 1: toolkit_.control(Image1_).set_Picture(toolkit_.control(Image4_).Picture()); break;
        case 11: Load_Exit_Art(toolkit_, toolkit_.control(Image11_), kExitNormalArt); break;
        default: break;
    }
}

void Form1::Button_Move(std::int32_t index) {
    if (Hover_Flag[static_cast<std::size_t>(index)] != kFalse) return;
    Set_Hover_Flag(index);
    New_Index = index;
    Disappear_Flag(Cur_Index);
    Appear_Flag(New_Index);
    Cur_Index = New_Index;
}

void Form1::Image1_MouseMove(const host::MouseArgs&) { Button_Move(1); }
void Form1::Image2_MouseMove(const host::MouseArgs&) { Button_Move(2); }
void Form1::Image11_MouseMove(const host::MouseArgs&) { Button_Move(11); }

void Form1::Form_MouseMove(const host::MouseArgs&) {
    bool any = false;
    for (std::int32_t i = kFirstFlag; i <= kLastFlag; ++i)
        any = any || Hover_Flag[static_cast<std::size_t>(i)] != kFalse;
    if (!any) return;
    New_Index = 0;
    Disappear_Flag(Cur_Index);
    Appear_Flag(New_Index);
    Cur_Index = New_Index;
    Flag_All_False();
}

void Form1::Play_Sound(const char* path, std::uint32_t flags) {
    if (Sound_On != 0) system_.sndPlaySoundA(path, flags);
}

}  // namespace launcher
