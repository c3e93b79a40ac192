// The launcher window as data: caption, client area, colours, the embedded
// pictures and the six controls with their places (twips), pictures and
// pointer shapes. The toolkit builds the form from it.
#pragma once

#include "host/toolkit.h"

namespace launcher {

// Names of the embedded pictures; each backend maps them to its resources.
inline constexpr const char* kBackgroundPicture = "background";
inline constexpr const char* kDownloadNormalPicture = "download_normal";
inline constexpr const char* kDownloadHighlightPicture = "download_highlight";
inline constexpr const char* kExitPicture = "exit";
inline constexpr const char* kWindowIcon = "window_icon";
inline constexpr const char* kHandCursor = "hand_cursor";

const host::FormDescription& Form1_Description();

}  // namespace launcher
