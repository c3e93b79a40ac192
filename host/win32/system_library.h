// Where the launcher's DLLs come from. The launcher runs from a removable
// medium whose folder anyone may have written to, so no DLL is ever taken
// from the program's own folder or the current one: the executable is linked
// statically, the DLL search is narrowed to the system folder at start, and
// DLLs loaded later are named by their full system path.
#pragma once

namespace win32_host {

// Narrows the DLL search to the system folder (SetDefaultDllDirectories where
// the system offers it) and drops the current folder from it. Call first
// thing in WinMain.
void restrict_dll_search();

// Loads a DLL by its full path in the system folder; nullptr when absent.
void* load_system_library(const wchar_t* file_name);

}  // namespace win32_host
