// The one clock of the form runtime's timers and the message loop's waits.
#pragma once

#include <chrono>

namespace rt {

// Milliseconds on the monotonic clock.
inline double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace rt
