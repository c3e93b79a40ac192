// The Linux program, ended after its first frame: the same objects as
// app/main_linux.cpp and the same opening as its run (load handler, then the
// window, which maps and presents the first composed frame), then the
// process ends instead of waiting for events. Built only with the
// benchmarks, to time the start to the first frame and its peak memory; the
// shipped launcher has no such exit.
//
// Exit status: 0 after the first frame, 3 when the load handler decided not
// to show the window (the benchmark's set-up is wrong then).
#include <cstdlib>

#include "host/engine/engine.h"
#include "host/linux/linux_backend.h"
#include "host/linux/linux_system.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

int main() {
    linux_host::LinuxSystem system;
    linux_host::LinuxBackend backend;
    host::Engine engine(launcher::Form1_Description(), backend);
    launcher::Form1 form(engine, system);
    host::FormHandlers handlers = form.Handlers();
    if (!engine.Start(handlers)) return 3;
    // The first frame has been presented; no teardown, like minimal_sdl.
    std::_Exit(0);
}
