// Cost of a pointer move through the real dispatch path: the shared router
// hit-tests the form and calls launcher::Form1's move handlers, on the
// in-memory toolkit and system. The baseline is the same router driving
// handlers that do nothing, so the ratio is what the launcher's own hover
// logic adds to routing.
//
//   dispatch_bench [MOVES]     ns per move over a button (after the first
//                              entry) and over the background, each against
//                              its baseline; redraws and file reads during
//                              the timed moves (both must be zero).
//   dispatch_bench --memory    peak resident memory after 10,000 moves and
//                              after 1,000,000 more; fails when it grew by
//                              more than 1 MB.
//
// Exit status 1 when a timed move redrew or read a file, or memory grew.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_system.h"
#include "fakes/fake_toolkit.h"
#include "host/engine/compositor.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

namespace {


// Pixels inside Image1 (512..671 x 312..345) and on the bare poster.
constexpr int kButtonX = 520, kButtonY = 320;
constexpr int kBackgroundX = 100, kBackgroundY = 100;
constexpr int kSpread = 64;  // moves walk across this many pixels

constexpr const char* kClk = "\\Lumar\\Clk11.jpg";
constexpr const char* kBtn = "\\Lumar\\Btn11.jpg";

// Handlers that do nothing, bound to the same controls and events as the
// launcher's.
host::FormHandlers Empty_Handlers(const host::FormDescription& description) {
    host::FormHandlers handlers(description);
    handlers.Load = [] {};
    handlers.MouseMove = [](const host::MouseArgs&) {};
    for (const char* name : {"Image1", "Image2", "Image11"}) {
        host::ControlHandlers& control = handlers.on(name);
        control.MouseDown = control.MouseUp = control.MouseMove = [](const host::MouseArgs&) {};
    }
    handlers.on("Image11").Click = [] {};
    handlers.on("Check1").Click = [] {};
    return handlers;
}

// A started window on the fakes, its handlers either the launcher's or empty.
struct Window {
    explicit Window(bool launcher_logic) : toolkit(launcher::Form1_Description()) {
        toolkit.picture_files[kClk] = fakes::Solid_Picture(109, 56, 0xFF00FF00u, kClk);
        toolkit.picture_files[kBtn] = fakes::Solid_Picture(109, 56, 0xFF0000FFu, kBtn);
        if (launcher_logic) {
            form = std::make_unique<launcher::Form1>(toolkit.engine(), system);
            toolkit.Start(form->Handlers());
        } else {
            toolkit.Start(Empty_Handlers(toolkit.form().description()));
        }
        if (!launcher_logic) {
            // What the launcher's load handler leaves: the art holders hidden,
            // so both routers hit-test the same visible controls.
            toolkit.control("Image3").set_Visible(false);
            toolkit.control("Image4").set_Visible(false);
        }
        host::compose(toolkit.form(), frame);
    }

    // One move as a backend delivers it: route, then draw if anything changed.
    void move(int x, int y) {
        toolkit.router().pointer_moved(x, y, 0, 0);
        if (toolkit.form().needs_redraw()) {
            ++redraws;
            host::compose(toolkit.form(), frame);
        }
    }

    fakes::FakeSystem system;
    fakes::FakeToolkit toolkit;
    std::unique_ptr<launcher::Form1> form;  // null for the empty handlers
    host::Frame frame;
    std::size_t redraws = 0;
};

struct Scenario {
    const char* name;
    bool launcher_logic;
    int x, y;
    std::unique_ptr<Window> window;
    std::vector<double> ns_per_move;  // one per round
    std::size_t redraws = 0, reads = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `moves` moves across a strip starting at (x, y).
double Timed_Moves(Window& window, int x, int y, long moves) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < moves; ++i) window.move(x + static_cast<int>(i % kSpread), y);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(moves);
}

long Peak_Rss_Kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Moves back and forth between Image1, the background and Image2, so the
// highlight changes, pictures are swapped and frames redrawn along the way.
void Mixed_Moves(Window& window, long moves) {
    for (long i = 0; i < moves; ++i) {
        const int offset = static_cast<int>(i % kSpread);
        switch ((i / 16) % 3) {
            case 0: window.move(kButtonX + offset, kButtonY); break;
            case 1: window.move(kBackgroundX + offset, kBackgroundY); break;
            default: window.move(610 + offset % 16, 30); break;  // Image2
        }
    }
}

int Memory_Check() {
    constexpr long kWarm = 10000, kLong = 1000000, kAllowedKb = 1024;
    Window window(true);
    Mixed_Moves(window, kWarm);
    const long after_warm = Peak_Rss_Kb();
    Mixed_Moves(window, kLong);
    const long after_long = Peak_Rss_Kb();
    const long grown = after_long - after_warm;
    std::printf("peak RSS after %ld moves: %ld KB; after %ld more: %ld KB; grown %ld KB (allowed %ld)\n",
                kWarm, after_warm, kLong, after_long, grown, kAllowedKb);
    std::printf("redraws %zu, file reads %zu\n", window.redraws, window.toolkit.loaded_paths.size());
    if (window.redraws == 0) {
        std::printf("FAIL: the mixed moves never changed the highlight\n");
        return 1;
    }
    return grown > kAllowedKb ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return Memory_Check();
    const long moves = argc == 2 ? std::atol(argv[1]) : 1000000;
    if (moves <= 0) {
        std::fprintf(stderr, "usage: dispatch_bench [MOVES] | --memory\n");
        return 2;
    }
    constexpr int kRounds = 9;

    Scenario scenarios[] = {
        {"button, launcher", true, kButtonX, kButtonY, nullptr, {}},
        {"button, empty handlers", false, kButtonX, kButtonY, nullptr, {}},
        {"background, launcher", true, kBackgroundX, kBackgroundY, nullptr, {}},
        {"background, empty handlers", false, kBackgroundX, kBackgroundY, nullptr, {}},
    };
    for (Scenario& s : scenarios) {
        s.window = std::make_unique<Window>(s.launcher_logic);
        // The first entry (a highlight, one redraw) is not timed.
        s.window->move(s.x, s.y);
        s.window->redraws = 0;
        s.window->toolkit.loaded_paths.clear();
    }
    // Rounds interleave the scenarios, so drift of the machine hits all alike.
    for (int round = 0; round < kRounds; ++round)
        for (Scenario& s : scenarios) s.ns_per_move.push_back(Timed_Moves(*s.window, s.x, s.y, moves));

    std::printf("%ld pointer moves per round, %d rounds, median ns per move\n", moves, kRounds);
    int status = 0;
    for (Scenario& s : scenarios) {
        s.redraws = s.window->redraws;
        s.reads = s.window->toolkit.loaded_paths.size();
        std::printf("  %-28s %8.2f ns/move   redraws %zu   file reads %zu\n", s.name, Median(s.ns_per_move),
                    s.redraws, s.reads);
        if (s.redraws != 0 || s.reads != 0) status = 1;
    }
    // The launcher's Form1 must really have been lit by the first entry.
    const launcher::Form1* form = scenarios[0].window->form.get();
    if (form == nullptr || form->Cur_Index != 1) {
        std::printf("FAIL: the pointer never entered Image1\n");
        status = 1;
    }
    const double button = Median(scenarios[0].ns_per_move) / Median(scenarios[1].ns_per_move);
    const double background = Median(scenarios[2].ns_per_move) / Median(scenarios[3].ns_per_move);
    std::printf("ratio over the button:     %.2fx its baseline\n", button);
    std::printf("ratio over the background: %.2fx its baseline\n", background);
    std::printf("dispatch ratio (worse of the two): %.2f\n", std::max(button, background));
    return status;
}
