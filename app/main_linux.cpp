// The Linux program: the launcher's logic on the engine, with the SDL window
// and POSIX services.
#include "host/engine/engine.h"
#include "host/linux/linux_backend.h"
#include "host/linux/linux_system.h"
#include "host/linux/process_hygiene.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

int main() {
    linux_host::Prepare_Process();
    linux_host::LinuxSystem system;
    linux_host::LinuxBackend backend;
    host::Engine engine(launcher::Form1_Description(), backend);
    launcher::Form1 form(engine, system);
    host::FormHandlers handlers = form.Handlers();
    return engine.Run(handlers);
}
