#pragma once
// A wait on a timer source, for the setup's short pauses (a confirmation's beat, a poll's
// interval). The source is held for as long as the wait runs.

#include "Torvane/runtime/TimerSource.h"

#include <coroutine>
#include <memory>
#include <qcoro/qcorotask.h>

namespace torvane::onboarding {

inline QCoro::Task<void> waitFor(std::shared_ptr<runtime::TimerSource> timers,
                                 runtime::TimerSource::Duration delay) {
    struct Wait {
        std::shared_ptr<runtime::TimerSource> timers;
        runtime::TimerSource::Duration delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            timers->start(delay, [h] { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    // Named: GCC 12 mishandles temporaries inside co_await expressions.
    Wait wait{std::move(timers), delay};
    co_await wait;
}

} // namespace torvane::onboarding
