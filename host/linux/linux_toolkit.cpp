#include "host/linux/linux_toolkit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "art/embedded_art.h"
#include "host/linux/command_line.h"
#include "host/linux/paths.h"
#include "host/linux/picture_file.h"

namespace linux_host {

namespace {

// X11 reports no trustworthy density; the window is laid out at 96 dots per
// inch, where every picture control is exactly as large as its picture.
constexpr float kTwipsPerPixel = 15;

std::int16_t Shift_State(SDL_Keymod mod) {
    std::int16_t shift = 0;
    if (mod & KMOD_SHIFT) shift |= host::kShiftMask;
    if (mod & KMOD_CTRL) shift |= host::kCtrlMask;
    if (mod & KMOD_ALT) shift |= host::kAltMask;
    return shift;
}

std::int16_t Button_Of(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return host::kLeftButton;
        case SDL_BUTTON_RIGHT: return host::kRightButton;
        case SDL_BUTTON_MIDDLE: return host::kMiddleButton;
        default: return 0;
    }
}

std::int16_t Buttons_Held(std::uint32_t state) {
    std::int16_t held = 0;
    if (state & SDL_BUTTON_LMASK) held |= host::kLeftButton;
    if (state & SDL_BUTTON_RMASK) held |= host::kRightButton;
    if (state & SDL_BUTTON_MMASK) held |= host::kMiddleButton;
    return held;
}

}  // namespace

LinuxToolkit::LinuxToolkit(const host::FormDescription& description)
    : form_(description, kTwipsPerPixel, kTwipsPerPixel),
      instance_lock_(Single_Instance_Lock::Default_Path()) {}

// The window is left to the X server, which drops it with our connection
// as the process ends. Destroying it ourselves races SDL's wake-up message,
// sent to the window on SDL's second connection: when the window is gone
// first, SDL_Quit reads the BadWindow error while closing that connection,
// and Xlib's default handler ends the process with status 1.
LinuxToolkit::~LinuxToolkit() = default;

bool LinuxToolkit::Previous_Instance() { return instance_lock_.held_elsewhere(); }

void LinuxToolkit::End_Program() { std::_Exit(0); }

void LinuxToolkit::Close_Window() {
    form_.close();
    quit_ = true;
}

void LinuxToolkit::Report(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

bool LinuxToolkit::Open_Display() {
    if (display_open_) return true;
    if (display_failed_) return false;
    display_failed_ = true;  // until it succeeds: one report, not one per use
    std::string error;
    if (!sdl_.load(error)) {
        Report("launcher: failed: cannot load SDL2: " + error);
        return false;
    }
    // Software frames only: probing OpenGL would cost more than the window.
    sdl_.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_.SDL_Init(SDL_INIT_VIDEO) != 0) {
        Report(std::string("launcher: failed: cannot open the display: ") + sdl_.SDL_GetError());
        return false;
    }
    // With no display SDL falls back to drawing off screen: a window nobody
    // can see or close. Only a driver asked for by name may do that.
    const char* driver = sdl_.SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((name == "offscreen" || name == "dummy") && (requested == nullptr || name != requested)) {
        Report("launcher: failed: cannot open the display: no display is available");
        sdl_.SDL_Quit();
        return false;
    }
    display_open_ = true;
    display_failed_ = false;
    return true;
}

host::ScreenMetrics LinuxToolkit::Screen_Metrics() {
    host::ScreenMetrics metrics;
    metrics.twips_per_pixel_x = kTwipsPerPixel;
    metrics.twips_per_pixel_y = kTwipsPerPixel;
    SDL_DisplayMode mode{};
    if (Open_Display() && sdl_.SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        metrics.width_twips = static_cast<float>(mode.w) * kTwipsPerPixel;
        metrics.height_twips = static_cast<float>(mode.h) * kTwipsPerPixel;
    }
    return metrics;
}

bool LinuxToolkit::To_Picture(SDL_Surface* decoded, host::Picture& picture) {
    if (decoded == nullptr) return false;
    // Converting keeps a GIF's transparent colour as alpha 0.
    SDL_Surface* argb = sdl_.SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    sdl_.SDL_FreeSurface(decoded);
    if (argb == nullptr) return false;
    picture.width = argb->w;
    picture.height = argb->h;
    picture.argb.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
    sdl_.SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
        std::copy(row, row + argb->w, picture.argb.begin() + static_cast<std::ptrdiff_t>(y) * argb->w);
    }
    sdl_.SDL_UnlockSurface(argb);
    sdl_.SDL_FreeSurface(argb);
    return true;
}

bool LinuxToolkit::Decode(const art::Bytes& bytes, host::Picture& picture) {
    if (bytes.data == nullptr || bytes.size == 0 || !Open_Display()) return false;
    SDL_RWops* stream = sdl_.SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size));
    return stream != nullptr && To_Picture(sdl_.IMG_Load_RW(stream, 1), picture);
}

SDL_Surface* LinuxToolkit::Surface_Of(host::Picture& picture) {
    return sdl_.SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), picture.width, picture.height,
                                                   32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

host::PictureRef LinuxToolkit::Load_Picture(const std::string& path) {
    const std::string native = Native_Path(path);
    const Picture_File file = Read_Picture_File(native);
    if (!file.read || !Open_Display()) return nullptr;
    auto picture = std::make_shared<host::Picture>();
    picture->source = native;
    if (!Decode(art::Bytes{reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size()},
                *picture))
        return nullptr;
    return picture;
}

bool LinuxToolkit::Run_Command(const std::string& command_line, int) {
    // The window style asks for a normal window with the focus, which is
    // what the desktop's opener gives a page anyway.
    const std::vector<std::string> native = Native_Command(Split_Command_Line(command_line));
    return !native.empty() && Spawn_Detached(native);
}

bool LinuxToolkit::Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
    return Write_Text_File_Safely(path, lines);
}

void LinuxToolkit::Show_Window() {
    if (!Open_Display()) {
        quit_ = true;
        return;
    }
    // Only what the first frame shows is decoded before it: the poster and
    // the visible controls' art. The rest follows once the window is up.
    Decode_Embedded(form_.background());
    for (const host::Control& control : form_.controls())
        if (control.Visible() && control.Picture()) Decode_Embedded(control.Picture());

    int width = 0;
    int height = 0;
    host::client_size(form_, width, height);
    const int left = host::to_pixels(form_.Left(), kTwipsPerPixel);
    const int top = host::to_pixels(form_.Top(), kTwipsPerPixel);
    window_ = sdl_.SDL_CreateWindow(form_.description().caption, left, top, width, height,
                                    SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        Report(std::string("launcher: failed: cannot create the window: ") + sdl_.SDL_GetError());
        quit_ = true;
        return;
    }
    sdl_.SDL_ShowWindow(window_);
    Present();
}

void LinuxToolkit::Decode_Embedded(const host::PictureRef& picture) {
    if (!picture->argb.empty()) return;
    if (!Decode(art::Embedded(picture->source), *picture))
        Report("launcher: failed: cannot decode the picture " + picture->source);
}

void LinuxToolkit::Finish_Window() {
    host::Picture icon;
    if (Decode(art::Embedded(form_.description().icon), icon)) {
        SDL_Surface* surface = Surface_Of(icon);
        if (surface != nullptr) {
            sdl_.SDL_SetWindowIcon(window_, surface);
            sdl_.SDL_FreeSurface(surface);
        }
    }
    for (const host::PictureRef& picture : form_.embedded_pictures()) Decode_Embedded(picture);
    host::Picture hand;
    const host::FormDescription& description = form_.description();
    if (Decode(art::Embedded(description.hand_cursor), hand)) {
        SDL_Surface* surface = Surface_Of(hand);
        if (surface != nullptr) {
            hand_ = sdl_.SDL_CreateColorCursor(surface, description.hand_hot_x, description.hand_hot_y);
            sdl_.SDL_FreeSurface(surface);
        }
    }
}

void LinuxToolkit::Present() {
    if (window_ == nullptr) return;
    SDL_Surface* target = sdl_.SDL_GetWindowSurface(window_);
    if (target == nullptr) return;
    int width = 0;
    int height = 0;
    host::client_size(form_, width, height);
    const std::uint32_t format = target->format->format;
    if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
        target->w >= width && target->h >= height && sdl_.SDL_LockSurface(target) == 0) {
        // The window's own pixels have the frame's layout: compose in place.
        host::compose(form_, host::FrameView{static_cast<std::uint32_t*>(target->pixels), width,
                                             height, target->pitch / 4});
        sdl_.SDL_UnlockSurface(target);
    } else {
        host::compose(form_, frame_);
        SDL_Surface* source = sdl_.SDL_CreateRGBSurfaceWithFormatFrom(
            frame_.argb.data(), frame_.width, frame_.height, 32, frame_.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (source != nullptr) {
            sdl_.SDL_UpperBlit(source, nullptr, target, nullptr);
            sdl_.SDL_FreeSurface(source);
        }
    }
    sdl_.SDL_UpdateWindowSurface(window_);
}

void LinuxToolkit::Update_Cursor(host::Router& router, int x, int y) {
    const host::Cursor wanted = router.cursor_at(x, y);
    if (wanted == shown_cursor_) return;
    shown_cursor_ = wanted;
    // The arrow is SDL's default pointer; nothing needs creating for it.
    SDL_Cursor* cursor = wanted == host::Cursor::Hand ? hand_ : sdl_.SDL_GetDefaultCursor();
    if (cursor != nullptr) sdl_.SDL_SetCursor(cursor);
}

void LinuxToolkit::Handle(const SDL_Event& event, host::Router& router) {
    switch (event.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                form_.mark_dirty();
            break;
        case SDL_MOUSEMOTION:
            Update_Cursor(router, event.motion.x, event.motion.y);
            router.pointer_moved(event.motion.x, event.motion.y, Buttons_Held(event.motion.state),
                                 Shift_State(sdl_.SDL_GetModState()));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (const std::int16_t button = Button_Of(event.button.button))
                router.button_pressed(button, event.button.x, event.button.y,
                                      Shift_State(sdl_.SDL_GetModState()));
            break;
        case SDL_MOUSEBUTTONUP:
            if (const std::int16_t button = Button_Of(event.button.button))
                router.button_released(button, event.button.x, event.button.y,
                                       Shift_State(sdl_.SDL_GetModState()));
            break;
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_SPACE) router.space_released();
            break;
        default: break;
    }
}

int LinuxToolkit::Run(host::FormEvents& events) {
    events.Form_Load();
    if (form_.closed()) return 0;
    Show_Window();
    if (window_ == nullptr) return 1;  // wanted, but it could not be shown
    Finish_Window();
    host::Router router(form_, events);
    SDL_Event event;
    while (!quit_ && !form_.closed() && sdl_.SDL_WaitEvent(&event) != 0) {
        Handle(event, router);
        // Drain what is queued before drawing once.
        while (!quit_ && !form_.closed() && sdl_.SDL_PollEvent(&event) != 0) Handle(event, router);
        if (!quit_ && !form_.closed() && form_.needs_redraw()) Present();
    }
    return 0;
}

}  // namespace linux_host
