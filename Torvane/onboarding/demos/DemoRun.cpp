#include "Torvane/onboarding/demos/DemoRun.h"

#include <chrono>
#include <utility>

namespace torvane::onboarding::demos {

DemoRun::DemoRun(std::shared_ptr<runtime::TimerSource> timers, double speed)
    : timers_(std::move(timers))
    , speed_(speed) {}

DemoRun::~DemoRun() {
    stop();
}

runtime::TimerSource::Duration DemoRun::seconds(double s) {
    return std::chrono::round<runtime::TimerSource::Duration>(std::chrono::duration<double>(s));
}

void DemoRun::check() const {
    if (stopped_) {
        throw DemoCancelled();
    }
}

void DemoRun::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    if (const std::optional<Parked> parked = std::exchange(parked_, std::nullopt)) {
        timers_->cancel(parked->timer);
        // Resumed here, it fails at once and unwinds to its runner.
        parked->handle.resume();
    }
}

bool DemoRun::Pause::await_ready() const noexcept {
    return run.stopped_ || delay <= runtime::TimerSource::Duration::zero();
}

void DemoRun::Pause::await_suspend(std::coroutine_handle<> handle) {
    DemoRun& r = run;
    const auto timer = r.timers_->start(delay, [&r] {
        if (const std::optional<Parked> parked = std::exchange(r.parked_, std::nullopt)) {
            parked->handle.resume();
        }
    });
    r.parked_ = Parked{timer, handle};
}

} // namespace torvane::onboarding::demos
