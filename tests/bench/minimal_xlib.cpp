// The floor for an X11 client showing the poster: raw Xlib and libjpeg,
// nothing else. Decodes the JPEG, opens a 740 x 357 window (the picture's
// size), waits for it to be exposed, puts the pixels, and ends once the
// server has them (XSync), without teardown, as launcher_first_frame does.
// Both libraries are the system's, linked the ordinary way.
//
// Usage: minimal_xlib PICTURE
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool decode(const char* path, Picture& picture) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // exits on a broken file: fine for a benchmark
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;  // the server's 24-bit TrueColor layout
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    picture.rgb.resize(stride * static_cast<std::size_t>(picture.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.rgb.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimal_xlib PICTURE\n");
        return 2;
    }
    Picture picture;
    if (!decode(argv[1], picture)) {
        std::fprintf(stderr, "minimal_xlib: cannot read %s\n", argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "minimal_xlib: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    if (DefaultDepth(display, screen) != 24 || visual->c_class != TrueColor) {
        std::fprintf(stderr, "minimal_xlib: needs a 24-bit TrueColor screen\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                              static_cast<unsigned>(picture.width),
                                              static_cast<unsigned>(picture.height), 0, 0, 0);
    XStoreName(display, window, "minimal");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != Expose);
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(picture.rgb.data()),
                                 static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                                 32, picture.width * 4);
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0,
              static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
    // The server has drawn the frame once this returns.
    XSync(display, False);
    std::_Exit(0);
}
