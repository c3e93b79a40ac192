#include "host/linux/display_deadline.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace linux_host {

void Display_Deadline::Arm(int milliseconds, std::function<void()> expired) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (armed_ || watch_.joinable() || ::pipe2(wake_, O_CLOEXEC) != 0) return;
    armed_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A pipe and poll rather than a condition variable: its timed wait on the
    // steady clock needs a newer glibc than the program's floor.
    watch_ = std::thread([this, deadline, expired = std::move(expired)] {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd wake{wake_[0], POLLIN, 0};
            const int ready = ::poll(&wake, 1, static_cast<int>(left.count()));
            if (ready > 0) break;
            if (ready < 0 && errno != EINTR) ::usleep(10000);
        }
        // Held to the end: Disarm on the main thread waits here, and the
        // process ends with the mutex taken.
        mutex_.lock();
        if (!armed_) {
            mutex_.unlock();
            return;
        }
        expired();
        ::_exit(1);
    });
}

void Display_Deadline::Disarm() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }
    if (!watch_.joinable()) return;
    (void)!::write(wake_[1], "", 1);
    watch_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
}

}  // namespace linux_host
