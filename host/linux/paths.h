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

// Creates or empties the file and writes each line plus CR LF. A link
// planted at the path is never followed; the file is left owner-only; a file
// of someone else's, or anything but a plain file, is refused.
bool Write_Text_File_Safely(const std::string& path, const std::vector<std::string>& lines);

}  // namespace linux_host
