// The desktop's scale on Linux: how many pixels the desktop gives one pixel
// of a 96-dpi design (2 at 200 %).
//
// On X11 the desktops (GNOME, KDE, Xfce) publish their density as the Xft.dpi
// resource, and GTK's GDK_SCALE, when set, overrides the window scale; there
// is no other trustworthy source (the screen's physical size in millimetres
// is often made up).
#pragma once

#include <optional>
#include <string_view>

namespace linux_host {

// The Xft.dpi value of an X resource string ("Xft.dpi:\t192\n..."), when it
// holds a sane one (48 to 960 dpi).
std::optional<float> Xft_Dpi_From_Resources(std::string_view resources);

// GDK_SCALE when it is a whole number from 1 to 8.
std::optional<float> Gdk_Scale_From(const char* value);

// The scale of the X11 desktop on `display_name` (nullptr: $DISPLAY): GDK_SCALE
// when set, else Xft.dpi / 96, else 1. Reads the resources over a short-lived
// connection of libX11's own, which SDL has already loaded.
float X11_Desktop_Scale(const char* display_name);

}  // namespace linux_host
