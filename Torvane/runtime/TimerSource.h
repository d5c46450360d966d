#pragma once
// Time-outs and waits of the runtime link, behind a source that tests drive by hand.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;
class QTimer;

namespace torvane::runtime {

// One-shot timers on a steady clock. Every timer fires on the thread that owns the source (the
// GUI thread), never before its delay has passed.
class TimerSource {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimerId = std::uint64_t;

    virtual ~TimerSource() = default;
    // Calls `fire` once `delay` has passed, unless cancelled first.
    virtual TimerId start(Duration delay, std::function<void()> fire) = 0;
    // Cancels a timer; a timer that has fired or was cancelled is ignored.
    virtual void cancel(TimerId id) = 0;
    // The time on the clock the delays are counted on, from an arbitrary start: what a view that
    // steps on these timers reads to know how much time a step covers. The steady clock unless
    // the source counts on another.
    virtual Duration clock() const;
};

// Real time, through Qt timers on the GUI thread.
class SystemTimerSource final : public TimerSource {
public:
    SystemTimerSource();
    ~SystemTimerSource() override;
    TimerId start(Duration delay, std::function<void()> fire) override;
    void cancel(TimerId id) override;

private:
    void arm(TimerId id, std::chrono::steady_clock::time_point deadline);

    struct Entry {
        std::unique_ptr<QTimer> timer;
        std::function<void()> fire;
    };
    TimerId next_ = 0;
    std::map<TimerId, Entry> timers_;
};

// Time that moves only when a test says so.
class ManualTimerSource final : public TimerSource {
public:
    TimerId start(Duration delay, std::function<void()> fire) override;
    void cancel(TimerId id) override;

    // Moves the clock on, firing every timer that falls due, in deadline order.
    void advance(Duration by);
    Duration now() const { return now_; }
    Duration clock() const override { return now_; }
    std::size_t pendingCount() const { return timers_.size(); }
    // The delay until the next timer falls due, when there is one.
    std::optional<Duration> untilNext() const;

private:
    struct Entry {
        Duration deadline{};
        std::function<void()> fire;
    };
    Duration now_{0};
    TimerId next_ = 0;
    std::map<TimerId, Entry> timers_;
};

} // namespace torvane::runtime
