#pragma once
// Time as the toolkit and its platform layers see it: seconds of a monotonic clock, and
// a way to wait. Production code uses SystemClock; tests use ManualClock, whose waits
// advance time at once, so nothing sleeps in a test.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace torvane::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed point (the system uptime for SystemClock).
    virtual double now() const = 0;
    // Blocks the calling thread for the given seconds (a manual clock only advances).
    virtual void sleep(double seconds) = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void sleep(double seconds) override {
        if (seconds > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
    }
    // Never destroyed: threads of other process-wide objects (the desktop's watchers) may read
    // it while static objects are destroyed at exit, in an order no one controls.
    static SystemClock& shared() {
        static auto* clock = new SystemClock;
        return *clock;
    }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0)
        : now_(start) {}
    double now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void sleep(double seconds) override { advance(seconds); }
    void advance(double seconds) {
        std::lock_guard lock(mutex_);
        if (seconds > 0) {
            now_ += seconds;
        }
        ++sleeps_;
    }
    int sleepCount() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    double now_;
    int sleeps_ = 0;
};

} // namespace torvane::platform
