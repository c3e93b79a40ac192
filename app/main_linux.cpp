// The Linux program: the launcher's logic on the SDL window and POSIX
// services.
#include "host/linux/linux_system.h"
#include "host/linux/linux_toolkit.h"
#include "host/linux/process_hygiene.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

int main() {
    linux_host::Prepare_Process();
    linux_host::LinuxSystem system;
    linux_host::LinuxToolkit toolkit(launcher::Form1_Description());
    launcher::Form1 form(toolkit, system);
    return toolkit.Run(form);
}
