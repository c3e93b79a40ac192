// <windows.h> as every file of the Windows program includes it: the lean
// set, and no min/max macros to break the standard library.
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
