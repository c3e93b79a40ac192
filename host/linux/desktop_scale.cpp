/*
 * Finds the X11 desktop scale factor. A valid GDK_SCALE wins; otherwise Xft.dpi is read from the
 * display's resource manager string and divided by 96; failing both, the result is 1. libX11 is
 * used only if it is already loaded.
 */
#include "host/linux/desktop_scale.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdlib>
#include <string>

namespace linux_host {

// Only a line beginning exactly with "Xft.dpi:" counts, and the first such line decides, even when
// its value is invalid.
std::optional<float> Xft_Dpi_From_Resources(std::string_view resources) {
    constexpr std::string_view kKey = "Xft.dpi:";
    std::size_t start = 0;
    while (start < resources.size()) {
        std::size_t end = resources.find('\n', start);
        if (end == std::string_view::npos) end = resources.size();
        std::string_view line = resources.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // from_chars for float: a decimal number such as 96, 144.5 or 192.
        float dpi = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
        // Text after the number is allowed, but a value with no digits gives nothing.
        if (error != std::errc() || rest == line.data()) return std::nullopt;
        // Values outside 48–960 are refused; for example, 144 passes and gives a scale of 1.5 to
        // the caller.
        if (dpi < 48 || dpi > 960) return std::nullopt;
        return dpi;
    }
    return std::nullopt;
}

std::optional<float> Gdk_Scale_From(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    int scale = 0;
    const std::string_view text(value);
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    // The whole value must be an integer from 1 to 8, so "2x" and "1.5" are both refused.
    if (error != std::errc() || rest != text.data() + text.size() || scale < 1 || scale > 8)
        return std::nullopt;
    return static_cast<float>(scale);
}

float X11_Desktop_Scale(const char* display_name) {
    if (const auto gdk = Gdk_Scale_From(std::getenv("GDK_SCALE"))) return *gdk;
    // libX11 is already mapped by SDL's X11 driver; RTLD_NOLOAD keeps it so.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    // Without libX11 already in the process, the scale is 1 and nothing is loaded.
    if (x11 == nullptr) return 1;
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    using Resources = char* (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
    auto resources = reinterpret_cast<Resources>(dlsym(x11, "XResourceManagerString"));
    float scale = 1;
    if (open != nullptr && close != nullptr && resources != nullptr) {
        // A separate display connection is opened and closed just to read the resources.
        if (void* display = open(display_name)) {
            if (const char* text = resources(display))
                if (const auto dpi = Xft_Dpi_From_Resources(text)) scale = *dpi / 96.0f;
            close(display);
        }
    }
    // This releases the reference that the NOLOAD dlopen added; the library stays mapped for SDL.
    dlclose(x11);
    return scale;
}

}  // namespace linux_host
