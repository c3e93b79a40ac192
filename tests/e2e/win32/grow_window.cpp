// Makes the launcher's window taller by the pixels given, as a tiling window
// manager may, so that the exit button below the poster can be reached.
//   grow_window.exe PIXELS
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int pixels = argc > 1 ? std::atoi(argv[1]) : 0;
    HWND window = FindWindowA("HalvexWebGuard2009LauncherWindow", nullptr);
    RECT outer;
    if (window == nullptr || !GetWindowRect(window, &outer)) return 1;
    return SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left,
                        outer.bottom - outer.top + pixels,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
}
