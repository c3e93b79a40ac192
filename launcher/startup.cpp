// The load handler: decides whether the launcher is wanted, captures the
// locale, classifies the screen and places the window and its main button.
#include <cmath>

#include "detection/suite_detection.h"
#include "launcher/form1.h"

namespace launcher {

namespace {

constexpr std::uint32_t kTempPathBuffer = 64;
constexpr const char* kMarkerName = "HWGVer.ini";

struct WindowPlace {
    const char* screen_res;
    float top, left;  // twips
};

// Fixed places per size class; they do not follow the window's or the
// screen's exact size.
constexpr WindowPlace kPlaces[] = {
    {"800*600", 915, 1215},
    {"640*480", 0, 0},
    {"1024*768", 2175, 2895},
};

constexpr float kImage1Left = 7680;
constexpr float kImage1Top = 4680;

}  // namespace

Form1::Form1(host::Toolkit& toolkit, host::System& system)
    : toolkit_(toolkit),
      system_(system),
      Image1_(toolkit.form().description().index_of("Image1")),
      Image2_(toolkit.form().description().index_of("Image2")),
      Image3_(toolkit.form().description().index_of("Image3")),
      Image4_(toolkit.form().description().index_of("Image4")),
      Image11_(toolkit.form().description().index_of("Image11")),
      Check1_(toolkit.form().description().index_of("Check1")) {}

host::FormHandlers Form1::Handlers() {
    host::FormHandlers handlers(toolkit_.form().description());
    handlers.Load = [this] { Form_Load(); };
    handlers.MouseMove = [this](const host::MouseArgs& a) { Form_MouseMove(a); };
    host::ControlHandlers& image1 = handlers.on("Image1");
    image1.MouseDown = [this](const host::MouseArgs& a) { Image1_MouseDown(a); };
    image1.MouseUp = [this](const host::MouseArgs& a) { Image1_MouseUp(a); };
    image1.MouseMove = [this](const host::MouseArgs& a) { Image1_MouseMove(a); };
    host::ControlHandlers& image2 = handlers.on("Image2");
    image2.MouseDown = [this](const host::MouseArgs& a) { Image2_MouseDown(a); };
    image2.MouseUp = [this](const host::MouseArgs& a) { Image2_MouseUp(a); };
    image2.MouseMove = [this](const host::MouseArgs& a) { Image2_MouseMove(a); };
    host::ControlHandlers& image11 = handlers.on("Image11");
    image11.MouseDown = [this](const host::MouseArgs& a) { Image11_MouseDown(a); };
    image11.MouseUp = [this](const host::MouseArgs& a) { Image11_MouseUp(a); };
    image11.MouseMove = [this](const host::MouseArgs& a) { Image11_MouseMove(a); };
    image11.Click = [this] { Image11_Click(); };
    handlers.on("Check1").Click = [this] { Check1_Click(); };
    return handlers;
}

std::string Form1::Compute_Marker_Path() {
    std::string buffer(kTempPathBuffer, '\0');
    const std::uint32_t needed = system_.GetTempPathA(kTempPathBuffer, buffer.data());
    // No temporary folder (Windows answers 0 for a TEMP too long for its own
    // limit): no marker path at all, rather than a bare name in the current
    // folder, which is the medium.
    if (needed == 0) return {};
    // A temporary folder of 64 characters or more is read again whole: a bare
    // "HWGVer.ini" relative to the current folder would land on the medium.
    if (needed >= kTempPathBuffer) {
        buffer.assign(needed + 1, '\0');
        system_.GetTempPathA(needed + 1, buffer.data());
    }
    return buffer.substr(0, buffer.find('\0')) + kMarkerName;
}

void Form1::Form_Load() {
    Marker_Path = Compute_Marker_Path();

    if (toolkit_.Previous_Instance()) {
        toolkit_.Report_Not_Shown("another copy is running");
        toolkit_.End_Program();
        return;
    }

    // Only the comparison with -1 counts; the handle is never used. Without a
    // temporary folder there is no marker to find, and the window shows.
    if (!Marker_Path.empty() && system_.FindFirstFileA(Marker_Path.c_str()) != host::kInvalidHandleValue) {
        toolkit_.Report_Not_Shown("the don't-show marker " + Marker_Path + " exists");
        toolkit_.Close_Window();
        return;
    }

    Lang_ID = system_.GetSystemDefaultLCID();

    New_Index = 0;
    Cur_Index = 0;
    Flag_All_False();

    // The installed-suite gate reads only the registry, so it is asked before
    // the screen: a start it silences never opens the display. It is still
    // the last decision, and it sees exactly what it would see at the end.
    if (Installed_Suite_Gate(system_) == Gate_Decision::Stay_Hidden) {
        toolkit_.Report_Not_Shown("the 2009 edition of the suite is installed");
        toolkit_.Close_Window();
        return;
    }

    const host::ScreenMetrics metrics = toolkit_.Screen_Metrics();
    Screen_W = static_cast<std::int32_t>(std::lround(metrics.width_twips / metrics.twips_per_pixel_x));
    Screen_H = static_cast<std::int32_t>(std::lround(metrics.height_twips / metrics.twips_per_pixel_y));
    if (Screen_W == 800 && Screen_H == 600)
        Screen_Res = "800*600";
    else if (Screen_W == 640 && Screen_H == 480)
        Screen_Res = "640*480";
    else
        Screen_Res = "1024*768";

    for (const WindowPlace& place : kPlaces) {
        if (Screen_Res == place.screen_res) {
            toolkit_.form().set_Top(place.top);
            toolkit_.form().set_Left(place.left);
        }
    }

    host::Control& image1 = toolkit_.control(Image1_);
    image1.set_Left(kImage1Left);
    image1.set_Top(kImage1Top);
    image1.set_Visible(true);
    toolkit_.control(Image3_).set_Visible(false);
    toolkit_.control(Image4_).set_Visible(false);
}

}  // namespace launcher
