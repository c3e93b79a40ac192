// The launcher window's logic: the load handler and its start-up decisions,
// the hover highlight, the buttons' press feedback and actions, and the
// don't-show-again marker. Program-wide state lives here for as long as the
// window; every handler runs to completion on the one thread before the next.
//
// Plain C++: the window is reached through host::Toolkit and the operating
// system through host::System, so the same logic drives the Windows program,
// the Linux program and the tests. The handlers keep the names of the control
// and event they serve; Handlers() binds them to the window's controls by
// name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/system.h"
#include "host/toolkit.h"

namespace launcher {

class Form1 final {
public:
    Form1(host::Toolkit& toolkit, host::System& system);

    // Every handler below, bound to the control it is named after.
    host::FormHandlers Handlers();

    // Start-up.
    void Form_Load();

    // Hover highlight.
    void Form_MouseMove(const host::MouseArgs& args);
    void Image1_MouseMove(const host::MouseArgs& args);
    void Image2_MouseMove(const host::MouseArgs& args);
    void Image11_MouseMove(const host::MouseArgs& args);
    void Flag_All_False();
    void Set_Hover_Flag(std::int32_t index);
    void Appear_Flag(std::int32_t index);
    void Disappear_Flag(std::int32_t index);

    // Press feedback and actions.
    void Image1_MouseDown(const host::MouseArgs& args);
    void Image1_MouseUp(const host::MouseArgs& args);
    void Image2_MouseDown(const host::MouseArgs& args);
    void Image2_MouseUp(const host::MouseArgs& args);
    void Image11_MouseDown(const host::MouseArgs& args);
    void Image11_MouseUp(const host::MouseArgs& args);
    void Image11_Click();

    // The don't-show-again marker.
    void Check1_Click();

    // The temporary folder's path followed by "HWGVer.ini"; empty when the
    // system has no temporary folder to give.
    std::string Compute_Marker_Path();

    // Program-wide state.
    std::string Marker_Path;
    std::int32_t Lang_ID = 0;
    std::int32_t New_Index = 0;
    std::int32_t Cur_Index = 0;
    std::array<std::int16_t, 14> Hover_Flag{};  // 1..13 used; False 0, True -1
    std::int32_t Screen_W = 0;
    std::int32_t Screen_H = 0;
    std::string Screen_Res;
    std::int32_t Sound_On = 0;  // nothing sets it: the sounds never play

private:
    void Button_Move(std::int32_t index);
    void Press(std::size_t control, const host::MouseArgs& args, std::uint32_t sound_flags);
    bool Release(std::size_t control, const host::MouseArgs& args);
    void Play_Sound(const char* path, std::uint32_t flags);

    host::Toolkit& toolkit_;
    host::System& system_;
    // The window's controls this logic works on, found by name once.
    std::size_t Image1_, Image2_, Image3_, Image4_, Image11_, Check1_;
};

}  // namespace launcher
