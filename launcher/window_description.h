// The launcher window as data: caption, client area, colours, the embedded
// pictures and the six controls with their places (twips), pictures and
// pointer shapes. The toolkit builds the form from it.
#pragma once

#include "host/toolkit.h"

namespace launcher {

const host::FormDescription& Form1_Description();

}  // namespace launcher
