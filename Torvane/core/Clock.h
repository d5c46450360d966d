#pragma once
// Time as this area reads it: the wall clock for dates, an uptime clock for durations, and a
// scheduler for repeating work. Tests hand in their own so that nothing waits.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace torvane::identity {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Seconds on a clock that only moves forwards (the system's uptime: time awake since boot).
    virtual double uptime() const = 0;

    // The real clocks; the uptime leaves out time spent suspended.
    static const Clock& system();
};

// Work a scheduler runs once later. Calling it off before then drops the work (and what it holds)
// and its timer, so nothing wakes for it; calling off work that ran already, or an empty handle,
// does nothing. Dropping the handle leaves the work to run.
class Scheduled {
public:
    Scheduled() = default;
    explicit Scheduled(std::function<void()> callOff)
        : callOff_(std::move(callOff)) {}
    void cancel() {
        if (auto callOff = std::exchange(callOff_, nullptr)) {
            callOff();
        }
    }

private:
    std::function<void()> callOff_;
};

// Runs work later on the thread that owns it: again and again, or once.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void every(std::chrono::seconds interval, std::function<void()> work) = 0;
    // Runs `work` once, when `delay` has passed, unless it is called off first.
    virtual Scheduled after(std::chrono::milliseconds delay, std::function<void()> work) = 0;

    // Qt timers on the event loop of the thread that first asks for it (the GUI thread).
    static Scheduler& qt();
};

// ISO-8601 in UTC with whole seconds and "Z", e.g. 2026-03-01T09:15:00Z.
std::string isoSeconds(TimePoint t);
// The same with milliseconds, as the analytics service takes event times.
std::string isoMilliseconds(TimePoint t);
// Whole seconds since 1970-01-01 00:00 UTC (floored).
std::int64_t unixSeconds(TimePoint t);

} // namespace torvane::identity
