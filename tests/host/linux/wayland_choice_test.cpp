// Whether SDL will end up in its Wayland driver, read from the environment
// as SDL reads it, with a real X server socket (abstract, as Xlib tries
// first) and a real compositor socket standing in for the two displays.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "host/linux/video_drivers.h"
#include "host/linux/wayland_seat.h"

namespace {

namespace fs = std::filesystem;

int Listen(const std::string& path, bool abstract) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Joined(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& part : parts) all.append(part);
    return all;
}

void Set(const char* name, const char* value) {
    if (value == nullptr) ::unsetenv(name); else ::setenv(name, value, 1);
}

TEST(WaylandChoice, FollowsSdlsReadingOfTheDriverListAndTheDisplays) {
    char pattern[] = "/tmp/launcher-wl-XXXXXX";
    const std::string runtime = ::mkdtemp(pattern);
    // An X server that takes connections at a display number nobody uses.
    int x_number = 900 + static_cast<int>(::getpid() % 50);
    int x_server = -1;
    for (; x_server < 0 && x_number < 1000; ++x_number)
        x_server = Listen(Joined({"/tmp/.X11-unix/X", std::to_string(x_number)}), true);
    ASSERT_GE(x_server, 0);
    const std::string x_up = Joined({":", std::to_string(x_number - 1), ".0"});
    const std::string x_down = Joined({":", std::to_string(x_number + 60)});
    const int compositor = Listen(Joined({runtime, "/wayland-test"}), false);
    ASSERT_GE(compositor, 0);

    struct Case {
        const char* driver;   // SDL_VIDEODRIVER, nullptr: unset
        const char* display;  // "up", "down", "empty", nullptr: unset
        const char* wayland;  // WAYLAND_DISPLAY, nullptr: unset
        bool expected;
        const char* others;   // what SDL is left with instead
    } cases[] = {
        {nullptr, nullptr, "wayland-test", true, ""},
        {nullptr, "empty", "wayland-test", true, ""},
        {nullptr, "down", "wayland-test", true, ""},
        {nullptr, "up", "wayland-test", false, "x11"},
        {nullptr, "up", nullptr, false, ""},  // no compositor to stumble into
        {nullptr, nullptr, "wayland-none", false, ""},
        {"wayland", "up", "wayland-test", true, ""},
        {"Wayland", "up", "wayland-test", true, ""},
        {"WAYLAND", nullptr, "wayland-test", true, ""},
        {"wayland,x11", "up", "wayland-test", true, ""},
        {"x11,wayland", "up", "wayland-test", false, "x11"},
        {"X11,Wayland", "down", "wayland-test", true, ""},
        {",,x11,,wayland,", "empty", "wayland-test", true, ""},
        {"x11", "down", "wayland-test", false, ""},
        {"dummy,wayland", nullptr, "wayland-test", false, "dummy"},
        {"wayland,x11", "up", "wayland-none", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined({c.driver ? c.driver : "(unset)", " / ", c.display ? c.display : "(unset)", " / ",
                             c.wayland ? c.wayland : "(unset)"}));
        Set("SDL_VIDEODRIVER", c.driver);
        const std::string display = c.display == nullptr            ? ""
                                    : std::string(c.display) == "up"   ? x_up
                                    : std::string(c.display) == "down" ? x_down
                                                                       : "";
        Set("DISPLAY", c.display == nullptr ? nullptr : display.c_str());
        Set("WAYLAND_DISPLAY", c.wayland);
        Set("WAYLAND_SOCKET", nullptr);
        Set("XDG_RUNTIME_DIR", runtime.c_str());
        std::string others = "unchanged";
        EXPECT_EQ(linux_host::Wayland_Expected(others), c.expected);
        EXPECT_EQ(others, c.others);
    }
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) ::unsetenv(name);
    ::close(x_server);
    ::close(compositor);
    fs::remove_all(runtime);
}

// The one reading of SDL_VIDEODRIVER, for the Wayland choice and for which
// fallback drivers count as asked for by name.
TEST(WaylandChoice, TheDriverListIsReadOnceAsSdlReadsIt) {
    struct Case {
        const char* value;  // nullptr: unset
        std::optional<std::vector<std::string>> drivers;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"x11", std::vector<std::string>{"x11"}},
        {"Wayland,X11", std::vector<std::string>{"wayland", "x11"}},
        {",,OffScreen,,dummy,", std::vector<std::string>{"offscreen", "dummy"}},
        {",", std::vector<std::string>{}},  // set, yet naming nothing: SDL opens no driver
        {" x11", std::vector<std::string>{" x11"}},  // SDL trims nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Set("SDL_VIDEODRIVER", c.value);
        EXPECT_EQ(linux_host::Requested_Video_Drivers(), c.drivers);
    }
    ::unsetenv("SDL_VIDEODRIVER");
}

// A compositor that stays silent costs the deadline, not the program; one
// that closes or is not there at all is found out at once.
TEST(WaylandChoice, ASilentCompositorIsGivenUpAtTheDeadline) {
    char pattern[] = "/tmp/launcher-wl-XXXXXX";
    const std::string runtime = ::mkdtemp(pattern);
    const int silent = Listen(Joined({runtime, "/silent"}), false);
    ASSERT_GE(silent, 0);
    Set("XDG_RUNTIME_DIR", runtime.c_str());
    Set("WAYLAND_DISPLAY", "silent");
    const auto start = std::chrono::steady_clock::now();
    const linux_host::Wayland_Seat seat = linux_host::Check_Wayland_Seat(300);
    const auto took = std::chrono::steady_clock::now() - start;
    if (seat == linux_host::Wayland_Seat::No_Library) GTEST_SKIP() << "no libwayland-client";
    EXPECT_EQ(seat, linux_host::Wayland_Seat::Unreachable);
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    Set("WAYLAND_DISPLAY", "nothing-here");
    EXPECT_EQ(linux_host::Check_Wayland_Seat(300), linux_host::Wayland_Seat::Unreachable);
    for (const char* name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) ::unsetenv(name);
    ::close(silent);
    fs::remove_all(runtime);
}

}  // namespace
