// The Linux program, ended after its first frame: the same objects as
// app/main_linux.cpp and the same opening as LinuxToolkit::Run (load
// handler, then Show_Window, which maps the window and presents the first
// composed frame), then the process ends instead of waiting for events.
// Built only with the benchmarks, to time the start to the first frame and
// its peak memory; the shipped launcher has no such exit.
//
// Exit status: 0 after the first frame, 3 when the load handler decided not
// to show the window (the benchmark's set-up is wrong then).
#include <cstdlib>

#include "host/linux/linux_system.h"
#include "host/linux/linux_toolkit.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

int main() {
    linux_host::LinuxSystem system;
    linux_host::LinuxToolkit toolkit(launcher::Form1_Description());
    launcher::Form1 form(toolkit, system);
    form.Form_Load();
    if (toolkit.form().closed()) return 3;
    toolkit.Show_Window();
    // Show_Window has synchronised with the server after presenting the
    // frame; no teardown, like minimal_sdl.
    std::_Exit(0);
}
