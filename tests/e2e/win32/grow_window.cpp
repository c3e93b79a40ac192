// Makes the launcher's window taller and wider by the pixels given, as a
// tiling window manager or a resize tool may, so that the exit button below
// the poster can be reached.
//   grow_window.exe TALLER [WIDER]
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int taller = argc > 1 ? std::atoi(argv[1]) : 0;
    const int wider = argc > 2 ? std::atoi(argv[2]) : 0;
    HWND window = FindWindowA("HalvexWebGuard2009LauncherWindow", nullptr);
    RECT outer;
    if (window == nullptr || !GetWindowRect(window, &outer)) return 1;
    return SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + wider,
                        outer.bottom - outer.top + taller, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
}
