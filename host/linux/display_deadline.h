// A deadline on opening the display.
//
// Xlib waits without end for an X server that takes the connection and never
// answers, and SDL's Wayland driver for a compositor that falls silent after
// the seat check; neither takes a deadline. So a watch thread waits beside
// SDL: when the display has not opened its window and shown the first frame
// in time, it reports, stops what the launcher started (the bus probe) and
// ends the process, which also releases the instance lock. Ending the process
// is the only way out of a wait inside a library.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace linux_host {

class Display_Deadline {
public:
    Display_Deadline() = default;
    ~Display_Deadline() { Disarm(); }
    Display_Deadline(const Display_Deadline&) = delete;
    Display_Deadline& operator=(const Display_Deadline&) = delete;

    // Starts the watch: unless disarmed within `milliseconds`, `expired`
    // runs on the watch thread and the process ends with status 1. A second
    // Arm while armed changes nothing.
    void Arm(int milliseconds, std::function<void()> expired);

    // Stops the watch; returns once the thread is gone. When the deadline has
    // already passed the process is ending and this never returns, so that
    // the caller cannot write a second line or go on.
    void Disarm();

private:
    std::mutex mutex_;
    bool armed_ = false;
    int wake_[2] = {-1, -1};  // written to on Disarm
    std::thread watch_;
};

}  // namespace linux_host
