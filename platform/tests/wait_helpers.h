// Waiting in thread tests: every wait has a watchdog, so a fault shows as a
// failed expectation instead of a hung test.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

inline constexpr int kWatchdogMs = 10'000;

// Polls `done` (yielding between looks) until it holds or the watchdog
// fires; true when it held.
inline bool Eventually(const std::function<bool()>& done, int watchdogMs = kWatchdogMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchdogMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace testing_support
