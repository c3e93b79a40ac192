#include "host/linux/linux_backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "art/embedded_art.h"
#include "host/engine/engine.h"
#include "host/linux/command_line.h"
#include "host/linux/paths.h"

namespace linux_host {

namespace {

// X11 reports no trustworthy density; the window is laid out at 96 dots per
// inch, where every picture control is exactly as large as its picture.
constexpr float kTwipsPerPixel = host::kTwipsPerPixelAt96Dpi;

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

host::Key Key_Of(SDL_Keycode key) {
    switch (key) {
        case SDLK_TAB: return host::Key::Tab;
        case SDLK_SPACE: return host::Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return host::Key::Enter;
        case SDLK_ESCAPE: return host::Key::Escape;
        default: return host::Key::Other;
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

LinuxBackend::LinuxBackend() : instance_lock_(Single_Instance_Lock::Default_Path()) {}

LinuxBackend::~LinuxBackend() {
    accessibility_.reset();  // its callbacks reach the engine and the window
    if (display_open_) {
        if (hand_ != nullptr) sdl_.SDL_FreeCursor(hand_);
        if (window_ != nullptr) sdl_.SDL_DestroyWindow(window_);
        sdl_.SDL_Quit();
    }
}

bool LinuxBackend::Previous_Instance() { return instance_lock_.held_elsewhere(); }

void LinuxBackend::End_Program() { std::_Exit(0); }

void LinuxBackend::Write_Report_Line(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

bool LinuxBackend::Open_Display() {
    if (display_open_) return true;
    if (display_failed_) return false;
    display_failed_ = true;  // until it succeeds: one report, not one per use
    std::string error;
    if (!sdl_.load(error)) {
        toolkit().Report_Failure("cannot load SDL2: " + error);
        return false;
    }
    // Software frames only: probing OpenGL would cost more than the window.
    sdl_.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_.SDL_Init(SDL_INIT_VIDEO) != 0) {
        toolkit().Report_Failure(std::string("cannot open the display: ") + sdl_.SDL_GetError());
        return false;
    }
    // With no display SDL falls back to drawing off screen: a window nobody
    // can see or close. Only a driver asked for by name may do that.
    const char* driver = sdl_.SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((name == "offscreen" || name == "dummy") && (requested == nullptr || name != requested)) {
        toolkit().Report_Failure("cannot open the display: no display is available");
        sdl_.SDL_Quit();
        return false;
    }
    display_open_ = true;
    display_failed_ = false;
    return true;
}

host::ScreenMetrics LinuxBackend::Screen_Metrics() {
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

bool LinuxBackend::To_Picture(SDL_Surface* decoded, host::Picture& picture) {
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

bool LinuxBackend::Decode(const void* bytes, std::size_t size, host::Picture& picture) {
    if (bytes == nullptr || size == 0 || !Open_Display()) return false;
    SDL_RWops* stream = sdl_.SDL_RWFromConstMem(bytes, static_cast<int>(size));
    return stream != nullptr && To_Picture(sdl_.IMG_Load_RW(stream, 1), picture);
}

SDL_Surface* LinuxBackend::Surface_Of(host::Picture& picture) {
    return sdl_.SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), picture.width, picture.height,
                                                   32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

host::PictureRef LinuxBackend::Load_Picture(const std::string& path) {
    const std::string native = Native_Path(path);
    if (!Open_Display()) return nullptr;
    auto picture = std::make_shared<host::Picture>();
    picture->source = native;
    if (!To_Picture(sdl_.IMG_Load(native.c_str()), *picture)) return nullptr;
    return picture;
}

bool LinuxBackend::Run_Command(const std::string& command_line, int) {
    // The window style asks for a normal window with the focus, which is
    // what the desktop's opener gives a page anyway.
    const std::vector<std::string> native = Native_Command(Split_Command_Line(command_line));
    return !native.empty() && Spawn_Detached(native);
}

bool LinuxBackend::Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
    return Write_Text_File_Safely(path, lines);
}

bool LinuxBackend::Decode_Embedded(const std::string& name, host::Picture& picture, std::string& error) {
    const art::Bytes bytes = art::Embedded(name);
    if (bytes.data == nullptr) {
        error = "not embedded";
        return false;
    }
    if (!Decode(bytes.data, bytes.size, picture)) {
        error = display_open_ ? "not a picture SDL_image can read" : "no display";
        return false;
    }
    return true;
}

bool LinuxBackend::Open_Window(const host::WindowPlacement& placement) {
    if (!Open_Display()) return false;
    window_ = sdl_.SDL_CreateWindow(placement.caption, placement.left, placement.top,
                                    placement.client_width, placement.client_height,
                                    SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        toolkit().Report_Failure(std::string("cannot create the window: ") + sdl_.SDL_GetError());
        return false;
    }
    sdl_.SDL_ShowWindow(window_);
    return true;
}

void LinuxBackend::Finish_Window(const host::FormDescription& description) {
    host::Picture icon;
    const art::Bytes icon_bytes = art::Embedded(description.icon);
    if (Decode(icon_bytes.data, icon_bytes.size, icon)) {
        SDL_Surface* surface = Surface_Of(icon);
        if (surface != nullptr) {
            sdl_.SDL_SetWindowIcon(window_, surface);
            sdl_.SDL_FreeSurface(surface);
        }
    }
    host::Picture hand;
    const art::Bytes hand_bytes = art::Embedded(description.hand_cursor);
    if (Decode(hand_bytes.data, hand_bytes.size, hand)) {
        SDL_Surface* surface = Surface_Of(hand);
        if (surface != nullptr) {
            hand_ = sdl_.SDL_CreateColorCursor(surface, description.hand_hot_x, description.hand_hot_y);
            sdl_.SDL_FreeSurface(surface);
        }
    }
    // The toolkit is the engine, which answers assistive technology's questions.
    if (auto* engine = dynamic_cast<host::Engine*>(&toolkit()))
        accessibility_ = Atk_Bridge::Start(*engine, sdl_, window_);
}

void LinuxBackend::Present(host::FormState& form) {
    if (window_ == nullptr) return;
    SDL_Surface* target = sdl_.SDL_GetWindowSurface(window_);
    if (target == nullptr) return;
    int width = 0;
    int height = 0;
    host::client_size(form, width, height);
    const std::uint32_t format = target->format->format;
    if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
        target->w >= width && target->h >= height && sdl_.SDL_LockSurface(target) == 0) {
        // The window's own pixels have the frame's layout: compose in place.
        host::compose(form, host::FrameView{static_cast<std::uint32_t*>(target->pixels), width,
                                            height, target->pitch / 4});
        sdl_.SDL_UnlockSurface(target);
    } else {
        host::compose(form, frame_);
        SDL_Surface* source = sdl_.SDL_CreateRGBSurfaceWithFormatFrom(
            frame_.argb.data(), frame_.width, frame_.height, 32, frame_.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (source != nullptr) {
            sdl_.SDL_UpperBlit(source, nullptr, target, nullptr);
            sdl_.SDL_FreeSurface(source);
        }
    }
    sdl_.SDL_UpdateWindowSurface(window_);
}

void LinuxBackend::Set_Cursor(host::Cursor cursor) {
    // The arrow is SDL's default pointer; nothing needs creating for it.
    SDL_Cursor* shape = cursor == host::Cursor::Hand ? hand_ : sdl_.SDL_GetDefaultCursor();
    if (shape != nullptr) sdl_.SDL_SetCursor(shape);
}

void LinuxBackend::Handle(const SDL_Event& event) {
    host::Input& in = input();
    switch (event.type) {
        case SDL_QUIT: in.close_requested(); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) in.close_requested();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                in.exposed();
            break;
        case SDL_MOUSEMOTION:
            in.pointer_moved(event.motion.x, event.motion.y, Buttons_Held(event.motion.state),
                             Shift_State(sdl_.SDL_GetModState()));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (const std::int16_t button = Button_Of(event.button.button))
                in.button_pressed(button, event.button.x, event.button.y,
                                  Shift_State(sdl_.SDL_GetModState()));
            break;
        case SDL_MOUSEBUTTONUP:
            if (const std::int16_t button = Button_Of(event.button.button))
                in.button_released(button, event.button.x, event.button.y,
                                   Shift_State(sdl_.SDL_GetModState()));
            break;
        case SDL_KEYDOWN:
            in.key_pressed(Key_Of(event.key.keysym.sym), Shift_State(static_cast<SDL_Keymod>(event.key.keysym.mod)));
            break;
        case SDL_KEYUP:
            in.key_released(Key_Of(event.key.keysym.sym), Shift_State(static_cast<SDL_Keymod>(event.key.keysym.mod)));
            break;
        default: break;
    }
}

bool LinuxBackend::Wait_Events() {
    SDL_Event event;
    if (window_ == nullptr) return false;
    if (accessibility_ != nullptr) {
        // SDL's wait would leave the accessibility bus unserved: wait in GLib.
        if (sdl_.SDL_PollEvent(&event) == 0) {
            accessibility_->Wait_For_Input();
            if (sdl_.SDL_PollEvent(&event) == 0) return true;
        }
    } else if (sdl_.SDL_WaitEvent(&event) == 0) {
        return false;
    }
    Handle(event);
    // Drain what is queued before the engine draws once.
    while (sdl_.SDL_PollEvent(&event) != 0) Handle(event);
    return true;
}

void LinuxBackend::Destroy_Window() {
    if (window_ == nullptr) return;
    accessibility_.reset();
    if (hand_ != nullptr) sdl_.SDL_FreeCursor(hand_);
    hand_ = nullptr;
    sdl_.SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void LinuxBackend::Accessibility_Event(AccessibleEvent event, std::size_t control) {
    if (accessibility_ != nullptr) accessibility_->Announce(event, control);
}

}  // namespace linux_host
