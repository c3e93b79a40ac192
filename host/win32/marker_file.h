// Writing the don't-show marker in the temporary folder.
//
// Anyone may have put something at the marker's path before the user ticks
// the box: a link to a file of the user's, or a link to nowhere that would
// create a file elsewhere. The marker never opens what it finds there: it is
// written whole under a new name of its own in the same folder and renamed
// over the marker's name, which replaces a link itself, not what the link
// points to. So a marker is either complete or absent, and a failed write
// leaves whatever stood at the path as it was.
#pragma once

#include <string>
#include <vector>

namespace win32_host {

// Replaces whatever stands at `path` (a file, a link, a junction; not a real
// folder) by a new file holding each line plus CR LF. False when that could
// not be done; then no file of ours is left behind.
bool replace_text_file(const std::string& path, const std::vector<std::string>& lines);

}  // namespace win32_host
