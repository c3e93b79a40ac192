/*
 * Holds the launcher window as constant data, built once and read by the toolkit to make the form:
 * caption, client size, colours, the art catalog's picture names, and the six controls with their
 * places, sizes, pictures, pointers and accessible roles. Image3 and Image4 only carry the
 * download button's highlight and normal art; the load handler hides them and the hover logic
 * copies their pictures into Image1.
 */
#include "launcher/window_description.h"

#include "art/art_catalog.h"

namespace launcher {

using host::AccessibleRole;
using host::ControlKind;
using host::Cursor;

// The description is a function-local static, built on the first call, and it lives until the
// program ends, so every caller gets the same object and may keep the reference.
const host::FormDescription& Form1_Description() {
    // Places and sizes in twips; at 15 twips a pixel each picture control is
    // exactly as large as its picture. Image11 lies below the client area
    // (6130 > 5355) and only shows in a window made taller.
    static const host::FormDescription description{
        .program = "launcher",
        .app_id = "halvex-web-guard-2009-launcher",
        .caption = "Halvex Web Guard 2009",
        .client_width = 11100,
        .client_height = 5355,
        .back_colour = 0xC04000,  // dark orange, only where the poster does not reach
        .background_picture = art::kBackground.name,
        .background_width = art::kBackground.width,
        .background_height = art::kBackground.height,
        .icon = art::kWindowIcon.name,
        .hand_cursor = art::kHandCursor.name,
        .hand_hot_x = art::kHandCursorHotSpot.hot_x,  // the fingertip
        .hand_hot_y = art::kHandCursorHotSpot.hot_y,
        .check_ground_colour = 0xFF8000,
        .controls = {
            {"Check1", ControlKind::CheckBox, 160, 5040, 200, 210, nullptr, 0, 0,
             Cursor::Arrow, 0, AccessibleRole::CheckBox, "Don't Show This !"},
            {"Image2", ControlKind::PictureBox, 9120, 360, 1095, 735, nullptr, 0,
             0, Cursor::Hand, 2, AccessibleRole::Link, "Halvex home page"},
            {"Image4", ControlKind::PictureBox, 2520, 4680, 2400, 510,
             art::kDownloadNormal.name, art::kDownloadNormal.width, art::kDownloadNormal.height, Cursor::Arrow},
            {"Image3", ControlKind::PictureBox, 5160, 4680, 2400, 510,
             art::kDownloadHighlight.name, art::kDownloadHighlight.width, art::kDownloadHighlight.height, Cursor::Arrow},
            {"Image1", ControlKind::PictureBox, 7680, 4680, 2400, 510,
             art::kDownloadNormal.name, art::kDownloadNormal.width, art::kDownloadNormal.height, Cursor::Hand, 1, AccessibleRole::PushButton, "Download"},
            {"Image11", ControlKind::PictureBox, 0, 6130, 1635, 840,
             art::kExit.name, art::kExit.width, art::kExit.height, Cursor::Arrow, 3, AccessibleRole::PushButton, "Exit"},
        },
        .poster_name = "Halvex Web Guard 2009",
        .poster_description =
            "Halvex Web Guard 2009. Download opens the product page on the Halvex web site; "
            "the Halvex logo opens the Halvex home page; tick Don't Show This ! to stop this "
            "window appearing when the disc is inserted.",
        .instance_name = "hwg2009-launcher",
        .instance_mutex = "Local\\HalvexWebGuard2009Launcher",
        .window_class = "HalvexWebGuard2009LauncherWindow",
    };
    // Worked example: Image1 at 7680, 4680 twips and 2400 by 510 twips covers pixels 512..671
    // across and 312..345 down at 15 twips a pixel.
    return description;
}

}  // namespace launcher
