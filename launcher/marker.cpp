// The don't-show-again marker: ticking the box writes it at once, unticking
// deletes it, a grayed box does nothing. Only the file's presence matters.
#include "launcher/form1.h"
#include "launcher/report.h"

namespace launcher {

void Form1::Check1_Click() {
    const std::string path = Compute_Marker_Path();
    const host::Control& box = toolkit_.control(host::ControlId::Check1);
    if (box.Value() == 1) {
        // A marker that cannot be written leaves the box ticked; one line says so.
        if (!toolkit_.Write_Text_File(path, {"HWG2009"}))
            Report_Failure(toolkit_, "cannot write the marker " + path);
        return;
    }
    if (box.Value() == 0) system_.DeleteFileA(path.c_str());  // a missing file is no error
}

}  // namespace launcher
