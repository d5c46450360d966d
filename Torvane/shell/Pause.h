#pragma once
// `co_await Pause{timers, delay}`: resumes the coroutine once the delay has passed on the given
// timer source, so tests move time by hand instead of waiting.

#include "Torvane/runtime/TimerSource.h"

#include <coroutine>

namespace torvane::shell {

struct Pause {
    runtime::TimerSource& timers;
    runtime::TimerSource::Duration delay;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        timers.start(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace torvane::shell
