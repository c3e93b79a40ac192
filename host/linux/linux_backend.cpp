#include "host/linux/linux_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "art/embedded_art.h"
#include "host/engine/engine.h"
#include "host/linux/accessibility_bus.h"
#include "host/linux/command_line.h"
#include "host/linux/desktop_scale.h"
#include "host/linux/paths.h"
#include "host/linux/picture_decoder.h"
#include "host/linux/picture_file.h"
#include "host/linux/process_hygiene.h"
#include "host/linux/report_line.h"
#include "host/linux/title_bar_boxes.h"
#include "host/linux/video_drivers.h"
#include "host/linux/wayland_seat.h"
#include "host/linux/x11_button_event.h"
#include "host/engine/picture_limits.h"

namespace linux_host {

namespace {

// From SDL_Init to the first frame on the screen; a display that takes
// longer counts as one that does not answer. Opening a window on a local
// server takes a tenth of a second; this leaves room for a slow remote one.
constexpr int kDisplayDeadlineMs = 4000;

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

LinuxBackend::LinuxBackend() = default;

// The window is left to the X server, which drops it with our connection
// as the process ends. Destroying it ourselves races SDL's wake-up message,
// sent to the window on SDL's second connection: when the window is gone
// first, SDL_Quit reads the BadWindow error while closing that connection,
// and Xlib's default handler ends the process with status 1.
LinuxBackend::~LinuxBackend() {
    accessibility_.reset();  // its callbacks reach the engine and the window
}

bool LinuxBackend::Previous_Instance() {
    if (!instance_lock_) {
        const host::FormDescription& description = toolkit().form().description();
        const char* name = description.instance_name != nullptr ? description.instance_name : "";
        instance_lock_.emplace(Single_Instance_Lock::Default_Path(name),
                               description.program != nullptr ? description.program : "");
    }
    return instance_lock_->held_elsewhere();
}

void LinuxBackend::End_Program() {
    Stop_Bus_Probe();
    std::_Exit(0);
}

void LinuxBackend::Write_Report_Line(const std::string& line) { Report_Line(line); }

bool LinuxBackend::Open_Display() {
    if (display_open_) return true;
    if (display_failed_) return false;
    display_failed_ = true;  // until it succeeds: one report, not one per use
    // SDL takes Wayland when asked for it, or when no X server answers.
    std::string others;
    const bool wayland_expected = Wayland_Expected(others);
    // Software frames only: probing OpenGL would cost more than the window.
    // Wayland is the exception: SDL's Wayland driver has no software window
    // surface of its own and gives none while the hint says "0".
    if (!wayland_expected) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window takes no text, yet SDL's X11 driver opens an input method,
    // for which libX11 parses the locale's Compose file at every start:
    // thousands of lines in a UTF-8 locale, two thirds of a first frame's own
    // work. An empty table costs nothing; the keys the window uses need none.
    // A user's own compose file stands; started programs get theirs. Not on
    // Wayland: xkbcommon reports an empty file as an error on standard error.
    if (!wayland_expected) Set_Own_Variable("XCOMPOSEFILE", "/dev/null");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's class and app id name the product for the desktop's task
    // bar and window rules; SDL 2 reads them from the environment only.
    const char* app_id = toolkit().form().description().app_id;
    if (app_id != nullptr) {
        Set_Own_Variable("SDL_VIDEO_X11_WMCLASS", app_id);
        Set_Own_Variable("SDL_VIDEO_WAYLAND_WMCLASS", app_id);
    }
    // A compositor that has no seat, closes, sends garbage or stays silent
    // kills or holds SDL's Wayland driver: asked first, with a deadline, and
    // SDL never gets there unless it answered with a seat.
    Quiet_Wayland_Log();
    if (wayland_expected) {
        switch (Check_Wayland_Seat()) {
            case Wayland_Seat::Offered:
                // Refused in one line rather than by a crash at the first frame.
                if (const int refusal = Memfd_Refusal(); refusal != 0) {
                    toolkit().Report_Failure(std::string("cannot open the display: the system refuses memfd_create (") +
                                             std::strerror(refusal) + "), which the Wayland frames need");
                    return false;
                }
                break;
            case Wayland_Seat::No_Library: break;  // SDL finds no Wayland either
            case Wayland_Seat::Missing:
                toolkit().Report_Failure("cannot open the display: the Wayland compositor offers no seat");
                return false;
            case Wayland_Seat::Unreachable:
                toolkit().Report_Failure("cannot open the display: the Wayland compositor does not answer");
                return false;
        }
    } else if (!others.empty()) {
        // Over the user's own SDL_VIDEODRIVER, which a plain hint would not
        // override: its other drivers, in its order.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
    }
    // Whether assistive technology listens is asked beside the opening of
    // the display, in a process forked before SDL or the deadline start a
    // thread.
    Start_Bus_Probe();
    // Xlib waits for good on a server that takes the connection and never
    // answers, SDL's Wayland driver on a compositor that falls silent after
    // the seat check: the watch ends the run (disarmed at the first frame).
    display_deadline_.Arm(kDisplayDeadlineMs, [this] {
        Stop_Bus_Probe();
        toolkit().Report_Failure("cannot open the display: the display server does not answer");
    });
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        display_deadline_.Disarm();
        toolkit().Report_Failure(std::string("cannot open the display: ") + SDL_GetError());
        return false;
    }
    // With no display SDL falls back to drawing off screen: a window nobody
    // can see or close. Only a driver asked for by name may do that.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const std::vector<std::string> asked = Requested_Video_Drivers().value_or(std::vector<std::string>{});
    if ((name == "offscreen" || name == "dummy") && std::find(asked.begin(), asked.end(), name) == asked.end()) {
        display_deadline_.Disarm();
        toolkit().Report_Failure("cannot open the display: no display is available");
        SDL_Quit();
        return false;
    }
    wayland_ = name == "wayland";
    // The X events behind button events, for their own positions (see
    // x11_button_event.h).
    if (name == "x11") SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    display_open_ = true;
    display_failed_ = false;
    return true;
}

host::ScreenMetrics LinuxBackend::Screen_Metrics() {
    host::ScreenMetrics metrics;
    SDL_DisplayMode mode{};
    if (Open_Display() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        // One density for the whole window: the desktop's scale (see
        // desktop_scale.h). Wayland windows are sized in the compositor's
        // logical pixels, which is what the display mode reports there.
        if (scale_ == 0) scale_ = wayland_ ? 1 : X11_Desktop_Scale(nullptr);
        const float twips_per_pixel = host::kTwipsPerPixelAt96Dpi / scale_;
        metrics.twips_per_pixel_x = twips_per_pixel;
        metrics.twips_per_pixel_y = twips_per_pixel;
        metrics.width_twips = static_cast<float>(mode.w) * twips_per_pixel;
        metrics.height_twips = static_cast<float>(mode.h) * twips_per_pixel;
    }
    return metrics;
}

bool LinuxBackend::Decode(const void* bytes, std::size_t size, host::Picture& picture) {
    if (bytes == nullptr || size == 0 || !Open_Display()) return false;
    // Only as the kind the header check read, within the limits again.
    return Decode_Picture(static_cast<const unsigned char*>(bytes), size, picture);
}

SDL_Surface* LinuxBackend::Surface_Of(host::Picture& picture) {
    return SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), picture.width, picture.height,
                                                   32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

host::PictureRef LinuxBackend::Load_Picture(const std::string& path) {
    const std::string native = Native_Path(path);
    const Picture_File file = Read_Picture_File(native);
    if (!file.read) return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.bytes.data());
    // A header claiming more pixels than any picture of the window needs is
    // refused before a decoder allocates them.
    if (!host::Picture_Within_Limits(bytes, file.bytes.size()) || !Open_Display()) return nullptr;
    try {
        auto picture = std::make_shared<host::Picture>();
        picture->source = native;
        if (!Decode(bytes, file.bytes.size(), *picture)) return nullptr;
        return picture;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string LinuxBackend::Picture_File_Identity(const std::string& path) {
    // A file replaced (another inode) or changed (its times: the change time
    // cannot be set back) is another version.
    struct stat st {};
    if (::stat(Native_Path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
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
        // Without a display the failure to open it was the one line.
        error = display_open_ ? "not a picture the decoders can read" : "";
        return false;
    }
    return true;
}

bool LinuxBackend::Work_Area(int, int, host::WorkArea& area) {
    // SDL places the client area; the window manager's frame around it is
    // unknown until the window exists, so it counts as none.
    SDL_Rect usable{};
    if (!Open_Display() || SDL_GetDisplayUsableBounds(0, &usable) != 0) return false;
    area.left = usable.x;
    area.top = usable.y;
    area.width = usable.w;
    area.height = usable.h;
    return true;
}

bool LinuxBackend::Open_Window(const host::WindowPlacement& placement) {
    if (!Open_Display()) return false;
    window_ = SDL_CreateWindow(placement.caption, placement.left, placement.top,
                                    placement.client_width, placement.client_height,
                                    SDL_WINDOW_HIDDEN | (wayland_ ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    if (window_ == nullptr) {
        display_deadline_.Disarm();
        toolkit().Report_Failure(std::string("cannot create the window: ") + SDL_GetError());
        return false;
    }
    // Before the window is mapped, when window managers read them.
    if (!Ask_For_Close_Box_Only(window_))
        toolkit().Report_Failure("cannot ask the window manager for a close box only");
    SDL_ShowWindow(window_);
    if (wayland_) {
        // A Wayland surface takes a frame only once the compositor has
        // configured it; the first frame waits for that (SDL reports it as
        // the window being shown or exposed), a second at most.
        for (int i = 0; i < 100; ++i) {
            SDL_PumpEvents();
            SDL_Event seen;
            if (SDL_PeepEvents(&seen, 1, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) break;
            SDL_WaitEventTimeout(nullptr, 10);
        }
        Follow_Output_Scale();
    }
    return true;
}

void LinuxBackend::Finish_Window(const host::FormDescription& description) {
    host::Picture icon;
    const art::Bytes icon_bytes = art::Embedded(description.icon);
    if (Decode(icon_bytes.data, icon_bytes.size, icon)) {
        SDL_Surface* surface = Surface_Of(icon);
        if (surface != nullptr) {
            SDL_SetWindowIcon(window_, surface);
            SDL_FreeSurface(surface);
        }
    }
    // The 2x pointer from 150 % on, as for the rest of the art.
    int hot_scale = scale_ >= 1.5f ? 2 : 1;
    host::Picture hand;
    art::Bytes hand_bytes = art::Embedded(std::string(description.hand_cursor) + (hot_scale == 2 ? "_2x" : ""));
    if (hand_bytes.data == nullptr) {
        hand_bytes = art::Embedded(description.hand_cursor);
        hot_scale = 1;
    }
    if (Decode(hand_bytes.data, hand_bytes.size, hand)) {
        SDL_Surface* surface = Surface_Of(hand);
        if (surface != nullptr) {
            hand_ = SDL_CreateColorCursor(surface, description.hand_hot_x * hot_scale,
                                               description.hand_hot_y * hot_scale);
            SDL_FreeSurface(surface);
        }
    }
    // The engine answers assistive technology's questions once the bus
    // answered (Wait_Events); until then the window runs without it.
    bridge_pending_ = true;
}

bool LinuxBackend::Present(host::FormState& form, std::string& error) {
    const bool presented = Present_Frame(form, error);
    // The first frame ends the opening of the display, whether it showed or
    // failed with its own line.
    display_deadline_.Disarm();
    return presented;
}

bool LinuxBackend::Present_Frame(host::FormState& form, std::string& error) {
    if (window_ == nullptr) {
        error = "no window";
        return false;
    }
    if (texture_ != nullptr) return Present_Through_Texture(form, error);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
        error = std::string("no window surface: ") + SDL_GetError();
        return false;
    }
    // The whole surface, at whatever size the window manager gave the window:
    // the back colour wherever the poster does not reach.
    const std::uint32_t format = target->format->format;
    if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
        SDL_LockSurface(target) == 0) {
        // The window's own pixels have the frame's layout: compose in place.
        host::compose(form, host::FrameView{static_cast<std::uint32_t*>(target->pixels), target->w,
                                            target->h, target->pitch / 4});
        SDL_UnlockSurface(target);
    } else {
        frame_.width = target->w;
        frame_.height = target->h;
        frame_.argb.resize(static_cast<std::size_t>(target->w) * static_cast<std::size_t>(target->h));
        host::compose(form, host::FrameView{frame_.argb.data(), frame_.width, frame_.height, frame_.width});
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            frame_.argb.data(), frame_.width, frame_.height, 32, frame_.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (source != nullptr) {
            SDL_UpperBlit(source, nullptr, target, nullptr);
            SDL_FreeSurface(source);
        }
    }
    if (SDL_UpdateWindowSurface(window_) != 0) {
        error = std::string("the frame did not reach the screen: ") + SDL_GetError();
        return false;
    }
    return true;
}

void LinuxBackend::Follow_Output_Scale() {
    // A Wayland window is sized in the compositor's logical pixels; on an
    // output of scale 2 it has twice as many real ones. The form is laid out
    // at that density (the 2x art, twice the pixels), pointer positions,
    // which SDL gives in logical pixels, are scaled to match, and frames go
    // through a texture of the real size: SDL's own window surface would be
    // enlarged once more.
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window_, &points_w, &points_h);
    SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
    if (points_w <= 0 || pixels_w <= 0 || pixels_h <= 0) return;
    const float ratio = static_cast<float>(pixels_w) / static_cast<float>(points_w);
    const bool density = ratio != pointer_scale_;
    // Once frames go through a texture it follows every change of size.
    if (density || (texture_ != nullptr && (texture_w_ != pixels_w || texture_h_ != pixels_h))) {
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = renderer_ != nullptr ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                                  SDL_TEXTUREACCESS_STREAMING, pixels_w, pixels_h)
                                        : nullptr;
        texture_w_ = pixels_w;
        texture_h_ = pixels_h;
    }
    if (density) {
        pointer_scale_ = ratio;
        input().density_changed(host::kTwipsPerPixelAt96Dpi / ratio);
    }
    input().client_resized(pixels_w, pixels_h);
}

void LinuxBackend::Follow_Client_Size() {
    if (wayland_) {
        Follow_Output_Scale();
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    input().client_resized(width, height);
}

bool LinuxBackend::Present_Through_Texture(host::FormState& form, std::string& error) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
        error = std::string("no texture: ") + SDL_GetError();
        return false;
    }
    // The texture has the window's real pixels: all of them are drawn.
    host::compose(form, host::FrameView{static_cast<std::uint32_t*>(pixels), texture_w_, texture_h_, pitch / 4});
    SDL_UnlockTexture(texture_);
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
        error = std::string("the frame did not reach the screen: ") + SDL_GetError();
        return false;
    }
    SDL_RenderPresent(renderer_);
    return true;
}

void LinuxBackend::Set_Cursor(host::Cursor cursor) {
    // The arrow is SDL's default pointer; nothing needs creating for it.
    SDL_Cursor* shape = cursor == host::Cursor::Hand ? hand_ : SDL_GetDefaultCursor();
    if (shape != nullptr) SDL_SetCursor(shape);
}

void LinuxBackend::Handle(const SDL_Event& event) {
    host::Input& in = input();
    switch (event.type) {
        case SDL_QUIT: in.close_requested(); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) in.close_requested();
            // Shown and moved count too: a Wayland compositor may map the
            // window after its first frames and show none of them.
            // A new size: set by the window manager, a resize tool or the
            // user, or on Wayland a move to an output of another scale.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Follow_Client_Size();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_MOVED)
                in.exposed();
            if (accessibility_ != nullptr && (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                              event.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
                accessibility_->Window_Focus(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        case SDL_MOUSEMOTION:
            // SDL reports the pointer leaving the window as a move to the
            // window's edge (clamped into it) followed by the leave. Leaving
            // sends nothing, so that move reaches no handler: a button left
            // that way stays lit. With a button held the move is real and
            // goes to the pressed control.
            if (event.motion.state == 0 && Leave_Follows()) break;
            in.pointer_moved(Pixels(event.motion.x), Pixels(event.motion.y), Buttons_Held(event.motion.state),
                             Shift_State(SDL_GetModState()));
            break;
        case SDL_SYSWMEVENT: {
            X11_Button_Event x11{};
            if (X11_Button_Event_Of(event.syswm, x11))
                x11_button_ = x11;
            else
                x11_button_.reset();
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const std::int16_t button = Button_Of(event.button.button);
            // Where it happened: the X event's place when SDL passed it on
            // just before, else SDL's own.
            int x = event.button.x, y = event.button.y;
            if (x11_button_ && x11_button_->x11_button == event.button.button) {
                x = x11_button_->x;
                y = x11_button_->y;
            }
            x11_button_.reset();
            if (button == 0) break;
            const std::int16_t shift = Shift_State(SDL_GetModState());
            if (event.type == SDL_MOUSEBUTTONDOWN)
                in.button_pressed(button, Pixels(x), Pixels(y), shift);
            else
                in.button_released(button, Pixels(x), Pixels(y), shift);
            break;
        }
        case SDL_KEYDOWN:
            // A screen reader's own commands reach it first and stop there.
            if (accessibility_ != nullptr && accessibility_->Key(event.key)) break;
            in.key_pressed(Key_Of(event.key.keysym.sym), Shift_State(static_cast<SDL_Keymod>(event.key.keysym.mod)));
            break;
        case SDL_KEYUP:
            if (accessibility_ != nullptr && accessibility_->Key(event.key)) break;
            in.key_released(Key_Of(event.key.keysym.sym), Shift_State(static_cast<SDL_Keymod>(event.key.keysym.mod)));
            break;
        default: break;
    }
}

bool LinuxBackend::Leave_Follows() {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 &&
           next.type == SDL_WINDOWEVENT && next.window.event == SDL_WINDOWEVENT_LEAVE;
}

bool LinuxBackend::Wait_Events() {
    SDL_Event event;
    if (window_ == nullptr) return false;
    if (bridge_pending_ && Accessibility_Bus_Answered()) {
        bridge_pending_ = false;
        if (host::Engine* served = engine()) accessibility_ = Atk_Bridge::Start(*served, window_);
    }
    if (bridge_pending_) {
        // A bus that is slow to answer must not hold the window: look again soon.
        if (SDL_WaitEventTimeout(&event, 20) == 0) return true;
    } else if (accessibility_ != nullptr) {
        // SDL's wait would leave the accessibility bus unserved: wait in GLib.
        if (SDL_PollEvent(&event) == 0) {
            accessibility_->Wait_For_Input();
            if (SDL_PollEvent(&event) == 0) return true;
        }
    } else if (SDL_WaitEvent(&event) == 0) {
        return false;
    }
    Handle(event);
    // Drain what is queued before the engine draws once.
    while (SDL_PollEvent(&event) != 0) Handle(event);
    return true;
}

void LinuxBackend::Destroy_Window() {
    // Not destroyed: the process ends right after, and the X server drops
    // the window with the connection (see the destructor for why).
    accessibility_.reset();
    window_ = nullptr;
}

void LinuxBackend::Accessibility_Event(AccessibleEvent event, std::size_t control) {
    if (accessibility_ != nullptr) accessibility_->Announce(event, control);
}

}  // namespace linux_host
