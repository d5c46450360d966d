#pragma once
// A wait on a timer source, for the setup's short pauses (a confirmation's beat, a poll's
// interval). The source is held for as long as the wait runs.

#include "Torvane/runtime/TimerSource.h"
#include "Torvane/runtime/TimerWait.h"

#include <coroutine>
#include <memory>
#include <qcoro/qcorotask.h>

namespace torvane::onboarding {

inline QCoro::Task<void> waitFor(std::shared_ptr<runtime::TimerSource> timers,
                                 runtime::TimerSource::Duration delay) {
    runtime::TimerWait wait{std::move(timers), delay};
    co_await wait;
}

} // namespace torvane::onboarding
