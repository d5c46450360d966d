#include "KinestoKit/support/BlockingAsyncBridge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kinesto {

void Signal::signal() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_all();
}

bool Signal::isSignalled() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Signal::waitFor(double seconds) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                        [&] { return signalled_; });
}

bool waitForSignal(Signal& signal, std::optional<double> timeout, const WaitContext& context) {
    auto& clock = *context.clock;
    const std::optional<double> deadline =
        timeout ? std::optional(clock.now() + *timeout) : std::nullopt;
    while (!signal.isSignalled()) {
        // One wait covers the whole time-out; without one, waits of an hour follow each other.
        double slice = 3600;
        if (deadline) {
            slice = *deadline - clock.now();
            if (slice <= 0) {
                return signal.isSignalled();
            }
        }
        if (context.slice) {
            context.slice(signal, slice);
        } else {
            signal.waitFor(slice);
        }
    }
    return true;
}

namespace BlockingAsyncBridge {

std::string timeoutMessage(double timeout) {
    char number[64];
    std::snprintf(number, sizeof number, "%.1f", timeout);
    std::string text = number;
    // Keep every significant digit, but at least one fractional digit (5 gives 5.0).
    char precise[64];
    std::snprintf(precise, sizeof precise, "%.15g", timeout);
    std::string p = precise;
    if (p.find('.') != std::string::npos && p.size() > text.size()) {
        text = p;
    }
    return "Screen capture screenshot task timed out after " + text + " seconds.";
}

} // namespace BlockingAsyncBridge

} // namespace kinesto
