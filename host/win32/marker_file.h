// Writing the don't-show marker in the shared temporary folder.
//
// Anyone may have put something at the marker's path before the user ticks
// the box: a link to a file of the user's, or a link to nowhere that would
// create a file elsewhere. The marker never writes through what it finds: the
// name is removed (a link goes, not what it points to) and a new file is
// created in its place. A marker is either complete or absent.
#pragma once

#include <string>
#include <vector>

namespace win32_host {

// Replaces whatever stands at `path` by a new file holding each line plus
// CR LF. A real folder at the path is left alone. False when the file could
// not be written whole; then nothing is left at the path.
bool replace_text_file(const std::string& path, const std::vector<std::string>& lines);

}  // namespace win32_host
