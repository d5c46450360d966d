#pragma once
// Timers on the continuous clock: a wait that spans a suspend of the machine counts the time it
// slept, as CLOCK_BOOTTIME does. Qt's timers count only time awake, so each timer wakes at least
// once a second to read the boot-time clock and fires as soon as that clock says it is due.

#include "TimerSource.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace torvane::runtime {

class ContinuousTimerSource final : public TimerSource {
public:
    // How often a waiting timer looks at the clock, so that a resume is noticed quickly.
    static constexpr std::chrono::milliseconds poll{1000};

    ContinuousTimerSource();
    ~ContinuousTimerSource() override;
    TimerId start(Duration delay, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    Duration clock() const override;

    // Seconds since boot, suspended time included.
    static double now();

private:
    struct Entry;
    void arm(TimerId id);
    static void release(Entry& entry);

    TimerId next_ = 0;
    std::map<TimerId, std::unique_ptr<Entry>> timers_;
};

} // namespace torvane::runtime
