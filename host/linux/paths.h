// File-system paths of the Linux host: where a root-relative path of the
// medium ("\Lumar\Clk11.jpg") lies, and the marker's safe creation.
#pragma once

#include <string>
#include <vector>

namespace linux_host {

// The mount point of the file system that holds the current folder.
std::string Current_Drive_Root();

// A Windows path made native: one beginning with "\" counts from the current
// drive's root; backslashes become slashes. When the exact name is missing,
// each part is matched without regard to case, as on the medium's own system.
std::string Native_Path(const std::string& windows_path);

// Writes each line plus CR LF to a new owner-only file beside the path and
// renames it over the path, so the file is whole or not there; on failure
// nothing is left behind. Whatever stands at the path but our own plain
// file (a link, a folder, another user's file) is refused and left alone.
bool Write_Text_File_Safely(const std::string& path, const std::vector<std::string>& lines);

}  // namespace linux_host
