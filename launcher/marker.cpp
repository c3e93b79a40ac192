// The don't-show-again marker: ticking the box writes it at once, unticking
// deletes it, a grayed box does nothing. Only the file's presence matters.
#include "launcher/form1.h"

namespace launcher {

void Form1::Check1_Click() {
    const std::string path = Compute_Marker_Path();
    const host::Control& box = toolkit_.control(Check1_);
    if (box.Value() == 1) {
        // A marker that cannot be written leaves the box ticked; one line says so.
        if (path.empty())
            toolkit_.Report_Failure("cannot save the don't-show choice: there is no temporary folder");
        else if (!toolkit_.Write_Text_File(path, {"HWG2009"}))
            toolkit_.Report_Failure("cannot write the marker " + path);
        return;
    }
    if (box.Value() != 0 || path.empty()) return;
    // A missing file is no error; a marker that stays would silence the next
    // start without the user knowing why, so that one line says.
    if (system_.DeleteFileA(path.c_str()) == 0 &&
        system_.FindFirstFileA(path.c_str()) != host::kInvalidHandleValue)
        toolkit_.Report_Failure("cannot delete the marker " + path);
}

}  // namespace launcher
