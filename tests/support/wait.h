// Waiting for something another process does: poll a condition until it holds or the time
// is up. Tests wait on what they observe, never on a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

namespace test {

// Answers true as soon as done() does; false when it still does not after timeout.
template <typename Done>
bool wait_until(Done&& done, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                std::chrono::milliseconds interval = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace test
