// The window follows the density of the screen it is on (per-monitor DPI
// awareness), on every Windows that can: per-monitor V2 from Windows 10
// 1703, per-monitor from 8.1, system-wide from Vista; Windows 2000 and XP
// have one density for everything. Every function newer than Windows 2000 is
// looked up at run time, so the program still loads everywhere.
#pragma once

#include "host/win32/windows_api.h"

namespace win32_host {

// Declares the process DPI aware, as far as the system allows. Call before
// the first window or device context.
void become_dpi_aware();

// The primary screen's dots per inch as the program sees them, within
// clamp_dpi's range.
int primary_screen_dpi();

// A density within 48 to 960 dpi (half to ten times the usual 96): the
// window and its frame stay of a size the system can make and the program
// can compose, whatever a registry value or a message says.
int clamp_dpi(int dpi);

// AdjustWindowRectEx for a window at `dpi` (the frame's borders grow with it
// on systems that scale them per monitor).
void adjust_window_rect_for_dpi(RECT& rect, DWORD style, DWORD ex_style, int dpi);

}  // namespace win32_host
