// The load handler: decides whether the launcher is wanted, captures the
// locale, classifies the screen and places the window and its main button.
#include <cmath>

#include "detection/suite_detection.h"
#include "launcher/form1.h"
#include "launcher/report.h"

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

Form1::Form1(host::Toolkit& toolkit, host::System& system) : toolkit_(toolkit), system_(system) {}

std::string Form1::Compute_Marker_Path() {
    std::string buffer(kTempPathBuffer, '\0');
    const std::uint32_t needed = system_.GetTempPathA(kTempPathBuffer, buffer.data());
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
        Report_Not_Shown(toolkit_, "another copy is running");
        toolkit_.End_Program();
        return;
    }

    // Only the comparison with -1 counts; the handle is never used.
    if (system_.FindFirstFileA(Marker_Path.c_str()) != host::kInvalidHandleValue) {
        Report_Not_Shown(toolkit_, "the don't-show marker " + Marker_Path + " exists");
        toolkit_.Close_Window();
        return;
    }

    Lang_ID = system_.GetSystemDefaultLCID();

    New_Index = 0;
    Cur_Index = 0;
    Flag_All_False();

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

    host::Control& image1 = toolkit_.control(host::ControlId::Image1);
    image1.set_Left(kImage1Left);
    image1.set_Top(kImage1Top);
    image1.set_Visible(true);
    toolkit_.control(host::ControlId::Image3).set_Visible(false);
    toolkit_.control(host::ControlId::Image4).set_Visible(false);

    Installed_Suite_Gate(system_, toolkit_);
}

}  // namespace launcher
