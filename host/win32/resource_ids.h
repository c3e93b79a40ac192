// Numbers of the resources that launcher.exe carries. Shared by resources.rc
// and the C++ code, so it holds nothing but #defines.
#pragma once

// The file's own icon: the lowest icon id is the one the shell shows.
#define IDI_PROGRAM 1
// The window's icon (32 x 32 and 16 x 16 images).
#define IDI_WINDOW 2
