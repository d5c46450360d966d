#include "TimerSource.h"

#include "TimerWait.h"
#include "Torvane/core/AppTask.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

namespace torvane::runtime {

TimerWait::TimerWait(std::shared_ptr<TimerSource> timers, TimerSource::Duration delay)
    : timers_(std::move(timers))
    , delay_(delay) {}

TimerWait::~TimerWait() {
    if (id_) {
        timers_->cancel(*id_);
    }
}

bool TimerWait::await_suspend(std::coroutine_handle<> waiting) {
    const auto id = timers_->startWait(
        delay_,
        [this, waiting] {
            id_.reset();
            waiting.resume();
        },
        [this, waiting] {
            id_.reset();
            ended_ = true;
            if (suspended_) {
                waiting.resume();
            }
        });
    if (ended_) {
        return false; // the waits had ended already: the coroutine goes on at once, to unwind
    }
    id_ = id;
    suspended_ = true;
    return true;
}

void TimerWait::await_resume() const {
    if (ended_) {
        throw identity::TaskCancelled();
    }
}

// A plain source never ends a wait early, so the end's callback goes unused; the parameter is
// taken by value for the scopes, which keep it.
TimerSource::TimerId TimerSource::startWait(
    Duration delay, std::function<void()> resume,
    std::function<void()> /*ended*/) { // NOLINT(performance-unnecessary-value-param)
    return start(delay, std::move(resume));
}

ScopedTimerSource::ScopedTimerSource(std::shared_ptr<TimerSource> shared)
    : shared_(std::move(shared)) {}

ScopedTimerSource::~ScopedTimerSource() {
    // A wait holds this source, so none is left here: only plain timers, which never fire.
    end();
}

TimerSource::TimerId ScopedTimerSource::start(Duration delay, std::function<void()> fire) {
    const TimerId id = ++next_;
    if (ended_) {
        return id;
    }
    // The shared source never calls a timer back once this one has cancelled it at its end.
    const TimerId shared = shared_->start(delay, [this, id, fire = std::move(fire)] {
        timers_.erase(id);
        fire();
    });
    timers_[id] = Entry{shared, nullptr};
    return id;
}

TimerSource::TimerId ScopedTimerSource::startWait(Duration delay, std::function<void()> resume,
                                                  std::function<void()> ended) {
    const TimerId id = ++next_;
    if (ended_) {
        ended();
        return id;
    }
    // Through the shared source's own waits, so a wait ends when either owner ends it; entered
    // first, for a shared source whose waits have ended calls back at once.
    timers_[id] = Entry{0, std::move(ended)};
    const TimerId shared = shared_->startWait(
        delay,
        [this, id, resume = std::move(resume)] {
            timers_.erase(id);
            resume();
        },
        [this, id] {
            auto it = timers_.find(id);
            if (it == timers_.end()) {
                return;
            }
            auto end = std::move(it->second.ended);
            timers_.erase(it);
            end();
        });
    if (auto it = timers_.find(id); it != timers_.end()) {
        it->second.shared = shared;
    }
    return id;
}

void ScopedTimerSource::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    shared_->cancel(it->second.shared);
    timers_.erase(it);
}

TimerSource::Duration ScopedTimerSource::clock() const {
    return shared_->clock();
}

void ScopedTimerSource::end() {
    ended_ = true;
    auto pending = std::exchange(timers_, {});
    for (const auto& [id, entry] : pending) {
        shared_->cancel(entry.shared);
    }
    // Every timer is out of the shared source before the first coroutine runs on: what it does
    // as it unwinds finds this source ended.
    for (auto& [id, entry] : pending) {
        if (entry.ended) {
            entry.ended();
        }
    }
}

TimerSource::Duration TimerSource::clock() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

SystemTimerSource::SystemTimerSource() = default;
SystemTimerSource::~SystemTimerSource() = default;

TimerSource::TimerId SystemTimerSource::start(Duration delay, std::function<void()> fire) {
    const TimerId id = ++next_;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timers_[id] = Entry{std::move(timer), std::move(fire)};
    arm(id, std::chrono::steady_clock::now() + std::max(delay, Duration::zero()));
    return id;
}

void SystemTimerSource::arm(TimerId id, std::chrono::steady_clock::time_point deadline) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    using namespace std::chrono;
    // A Qt timer holds at most INT_MAX milliseconds; longer waits are armed in steps.
    const auto left = ceil<milliseconds>(deadline - steady_clock::now());
    const auto step = std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX);
    QTimer* timer = it->second.timer.get();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, deadline] {
        if (steady_clock::now() < deadline) {
            arm(id, deadline);
            return;
        }
        auto found = timers_.find(id);
        if (found == timers_.end()) {
            return;
        }
        auto fire = std::move(found->second.fire);
        found->second.timer.release()->deleteLater();
        timers_.erase(found);
        fire();
    });
    timer->start(static_cast<int>(step));
}

void SystemTimerSource::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    it->second.timer->stop();
    it->second.timer.release()->deleteLater();
    timers_.erase(it);
}

TimerSource::TimerId ManualTimerSource::start(Duration delay, std::function<void()> fire) {
    const TimerId id = ++next_;
    timers_[id] = Entry{now_ + std::max(delay, Duration::zero()), std::move(fire)};
    return id;
}

void ManualTimerSource::cancel(TimerId id) {
    timers_.erase(id);
}

void ManualTimerSource::advance(Duration by) {
    const Duration target = now_ + by;
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.deadline <= target &&
                (due == timers_.end() || it->second.deadline < due->second.deadline)) {
                due = it;
            }
        }
        if (due == timers_.end()) {
            break;
        }
        now_ = due->second.deadline;
        auto fire = std::move(due->second.fire);
        timers_.erase(due);
        fire();
    }
    now_ = target;
}

std::optional<TimerSource::Duration> ManualTimerSource::untilNext() const {
    std::optional<Duration> next;
    for (const auto& [id, e] : timers_) {
        if (!next || e.deadline - now_ < *next) {
            next = e.deadline - now_;
        }
    }
    return next;
}

} // namespace torvane::runtime
