#pragma once
// The one wait of a coroutine on a timer source.

#include "Torvane/runtime/TimerSource.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace torvane::runtime {

// A coroutine's wait of `delay` on `timers`: `TimerWait wait{timers, delay}; co_await wait;`.
// The source is held for as long as the wait runs, and a frame that goes while it waits cancels
// its timer, so that no timer resumes a coroutine that is gone. When the source's owner ends its
// waits (ScopedTimerSource), the wait throws identity::TaskCancelled and the coroutine unwinds.
// Named before it is awaited: GCC 12 destroys a brace-initialised temporary inside co_await twice.
class TimerWait {
public:
    TimerWait(std::shared_ptr<TimerSource> timers, TimerSource::Duration delay);
    // A copy (what some coroutine types await in place of the named wait) waits on its own.
    TimerWait(const TimerWait& other)
        : timers_(other.timers_)
        , delay_(other.delay_) {}
    TimerWait& operator=(const TimerWait&) = delete;
    ~TimerWait();

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const;

private:
    std::shared_ptr<TimerSource> timers_;
    TimerSource::Duration delay_;
    std::optional<TimerSource::TimerId> id_;
    bool suspended_ = false;
    bool ended_ = false;
};

} // namespace torvane::runtime
