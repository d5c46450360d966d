#pragma once
// Timers on the continuous clock: a wait that spans a suspend of the machine counts the time it
// slept, as CLOCK_BOOTTIME does. Qt's timers count only time awake, so the waits sit on one
// boot-time timerfd armed to the earliest deadline: the kernel wakes us when it is due, suspend
// included, and a source with nothing due soon does not wake at all.

#include "TimerSource.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QSocketNotifier;

namespace torvane::runtime {

class ContinuousTimerSource final : public TimerSource {
public:
    ContinuousTimerSource();
    ~ContinuousTimerSource() override;
    ContinuousTimerSource(const ContinuousTimerSource&) = delete;
    ContinuousTimerSource& operator=(const ContinuousTimerSource&) = delete;

    TimerId start(Duration delay, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    Duration clock() const override;

    // Seconds since boot, suspended time included.
    static double now();

private:
    using Key = std::pair<std::int64_t, TimerId>; // deadline in boot-time nanoseconds, then order
    static std::int64_t nowNanos();
    void fireDue();
    void rearm();

    TimerId next_ = 0;
    std::map<Key, std::function<void()>> due_;
    std::map<TimerId, std::int64_t> deadlines_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::int64_t armed_ = -1; // the deadline the timerfd is set to, -1 when disarmed
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::runtime
