#include "ContinuousTimerSource.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace torvane::runtime {

namespace {

constexpr std::int64_t nanosPerSecond = 1'000'000'000;

} // namespace

ContinuousTimerSource::ContinuousTimerSource() = default;

ContinuousTimerSource::~ContinuousTimerSource() {
    *alive_ = false;
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t ContinuousTimerSource::nowNanos() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * nanosPerSecond + ts.tv_nsec;
}

double ContinuousTimerSource::now() {
    return static_cast<double>(nowNanos()) / static_cast<double>(nanosPerSecond);
}

TimerSource::Duration ContinuousTimerSource::clock() const {
    return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(nowNanos()));
}

TimerSource::TimerId ContinuousTimerSource::start(Duration delay, std::function<void()> fire) {
    const TimerId id = ++next_;
    const auto wait =
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::clamp(delay, Duration::zero(), Duration(std::chrono::hours(24 * 365 * 100))))
            .count();
    const std::int64_t deadline = nowNanos() + wait;
    due_.emplace(Key{deadline, id}, std::move(fire));
    deadlines_.emplace(id, deadline);
    // Never fires from inside start, not even for no delay: the caller is still setting up. The
    // timerfd (or the zero-delay post) is only read back on the event loop.
    rearm();
    return id;
}

void ContinuousTimerSource::cancel(TimerId id) {
    auto it = deadlines_.find(id);
    if (it == deadlines_.end()) {
        return;
    }
    due_.erase(Key{it->second, id});
    deadlines_.erase(it);
    rearm();
}

void ContinuousTimerSource::fireDue() {
    if (fd_ >= 0) {
        std::uint64_t expirations = 0;
        while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
        }
    }
    armed_ = -1;
    const std::weak_ptr<bool> alive = alive_;
    // Only what was due when we woke fires now; a timer started by a firing one for no delay
    // fires on a later turn of the event loop, as it would have from start.
    const std::int64_t woke = nowNanos();
    std::vector<TimerId> ready;
    for (const auto& [key, fire] : due_) {
        if (key.first > woke) {
            break;
        }
        ready.push_back(key.second);
    }
    for (const TimerId id : ready) {
        auto at = deadlines_.find(id);
        if (at == deadlines_.end()) {
            continue; // cancelled by one that fired before it
        }
        auto entry = due_.find(Key{at->second, id});
        auto fire = std::move(entry->second);
        due_.erase(entry);
        deadlines_.erase(at);
        fire();
        if (alive.expired() || !*alive.lock()) {
            return; // the source went with what the timer ran
        }
    }
    rearm();
}

void ContinuousTimerSource::rearm() {
    if (due_.empty()) {
        if (fd_ >= 0 && armed_ >= 0) {
            const itimerspec off{};
            ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &off, nullptr);
        }
        armed_ = -1;
        return;
    }
    const std::int64_t deadline = due_.begin()->first.first;
    if (deadline == armed_) {
        return;
    }
    if (fd_ < 0) {
        fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                             [this] { fireDue(); });
        }
    }
    if (fd_ < 0) {
        // No timerfd (out of descriptors): fall back to a Qt timer, which counts time awake
        // only; the deadline is checked again when it fires, so a wait is never cut short.
        const std::weak_ptr<bool> alive = alive_;
        const auto left = std::max<std::int64_t>(deadline - nowNanos(), 0);
        QTimer::singleShot(static_cast<int>(std::min<std::int64_t>((left + 999'999) / 1'000'000,
                                                                   std::int64_t(60'000))),
                           Qt::PreciseTimer, [this, alive] {
                               if (!alive.expired() && *alive.lock()) {
                                   armed_ = -1;
                                   fireDue();
                               }
                           });
        armed_ = deadline;
        return;
    }
    // A deadline already passed still arms the timerfd (1 ns), so it fires on the event loop.
    const std::int64_t at = std::max<std::int64_t>(deadline, 1);
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(at / nanosPerSecond);
    due.it_value.tv_nsec = static_cast<long>(at % nanosPerSecond);
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &due, nullptr);
    armed_ = deadline;
}

} // namespace torvane::runtime
