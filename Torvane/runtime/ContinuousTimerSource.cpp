#include "ContinuousTimerSource.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace torvane::runtime {

struct ContinuousTimerSource::Entry {
    std::unique_ptr<QTimer> timer = std::make_unique<QTimer>();
    double deadline = 0;
    std::function<void()> fire;
};

ContinuousTimerSource::ContinuousTimerSource() = default;

ContinuousTimerSource::~ContinuousTimerSource() = default;

double ContinuousTimerSource::now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TimerSource::Duration ContinuousTimerSource::clock() const {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(now()));
}

TimerSource::TimerId ContinuousTimerSource::start(Duration delay, std::function<void()> fire) {
    const TimerId id = ++next_;
    auto entry = std::make_unique<Entry>();
    entry->deadline =
        now() + std::chrono::duration<double>(std::max(delay, Duration::zero())).count();
    entry->fire = std::move(fire);
    entry->timer->setSingleShot(true);
    entry->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(entry->timer.get(), &QTimer::timeout, entry->timer.get(),
                     [this, id] { arm(id); });
    // Never fires from inside start, not even for no delay: the caller is still setting up.
    const auto first =
        std::min(std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero())),
                 std::chrono::milliseconds(poll));
    entry->timer->start(static_cast<int>(first.count()));
    timers_.emplace(id, std::move(entry));
    return id;
}

void ContinuousTimerSource::arm(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    const double left = it->second->deadline - now();
    if (left <= 0) {
        auto fire = std::move(it->second->fire);
        release(*it->second);
        timers_.erase(it);
        fire();
        return;
    }
    const auto wait = std::min<long long>(static_cast<long long>(std::ceil(left * 1000)),
                                          static_cast<long long>(poll.count()));
    it->second->timer->start(static_cast<int>(wait));
}

void ContinuousTimerSource::release(Entry& entry) {
    // The timer may be the one whose signal runs this: it goes once the signal has returned.
    entry.timer->stop();
    QObject::disconnect(entry.timer.get(), nullptr, nullptr, nullptr);
    entry.timer.release()->deleteLater();
}

void ContinuousTimerSource::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    release(*it->second);
    timers_.erase(it);
}

} // namespace torvane::runtime
