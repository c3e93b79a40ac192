// One line for whoever prepares a medium, in one form for every start-up
// decision and every failure the user is not shown.
#pragma once

#include <string>

#include "host/toolkit.h"

namespace launcher {

inline void Report_Not_Shown(host::Toolkit& toolkit, const std::string& reason) {
    toolkit.Report("launcher: not shown: " + reason);
}

inline void Report_Failure(host::Toolkit& toolkit, const std::string& what) {
    toolkit.Report("launcher: failed: " + what);
}

}  // namespace launcher
