// Posts WM_DPICHANGED to the launcher's window from another process, as any
// program on the desktop may.
//   dpi_changed.exe DPI rect   with a suggested rectangle placed in the
//                              launcher's own memory (as the system does)
//   dpi_changed.exe DPI null   with no rectangle at all
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int dpi = std::atoi(argv[1]);
    HWND window = FindWindowA("HalvexWebGuard2009LauncherWindow", nullptr);
    if (window == nullptr) return 1;
    LPARAM rectangle = 0;
    if (std::strcmp(argv[2], "rect") == 0) {
        DWORD process_id = 0;
        GetWindowThreadProcessId(window, &process_id);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
        if (process == nullptr) return 1;
        const RECT suggested{10, 10, 810, 610};
        void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
        SIZE_T written = 0;
        if (remote == nullptr || !WriteProcessMemory(process, remote, &suggested, sizeof suggested, &written))
            return 1;
        rectangle = reinterpret_cast<LPARAM>(remote);
        CloseHandle(process);
    }
    return PostMessageA(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), rectangle) ? 0 : 1;
}
