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
    // A coroutine's wait (TimerWait): like start, but a source whose owner ends its waits early
    // (ScopedTimerSource) calls `ended` in place of `resume` then, or at once once they have
    // ended, so that the coroutine unwinds instead of staying suspended. The plain sources never
    // end a wait.
    virtual TimerId startWait(Duration delay, std::function<void()> resume,
                              std::function<void()> ended);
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

// The timers of one owner on a source others share: each runs on `shared`, and when the owner
// ends them (end(), or this source going) every one still pending is cancelled there, and every
// coroutine's wait among them ends with TaskCancelled, so its frame unwinds rather than staying
// suspended on a timer nobody fires. Other owners' timers on the shared source run on. Timers
// started after the end never fire; waits started after it end at once.
class ScopedTimerSource final : public TimerSource {
public:
    explicit ScopedTimerSource(std::shared_ptr<TimerSource> shared);
    ~ScopedTimerSource() override;
    TimerId start(Duration delay, std::function<void()> fire) override;
    TimerId startWait(Duration delay, std::function<void()> resume,
                      std::function<void()> ended) override;
    void cancel(TimerId id) override;
    Duration clock() const override;

    void end();
    bool ended() const { return ended_; }
    std::size_t pendingCount() const { return timers_.size(); }

private:
    struct Entry {
        TimerId shared = 0;
        // Only a coroutine's wait has one.
        std::function<void()> ended;
    };
    std::shared_ptr<TimerSource> shared_;
    TimerId next_ = 0;
    std::map<TimerId, Entry> timers_;
    bool ended_ = false;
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
