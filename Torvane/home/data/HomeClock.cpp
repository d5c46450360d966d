#include "Torvane/home/data/HomeClock.h"

namespace torvane::home {

namespace {

QDateTime dateTimeOf(Instant at) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
        Qt::UTC);
}

} // namespace

HomeClock::HomeClock(const identity::Clock& clock, std::shared_ptr<runtime::TimerSource> timers,
                     QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , timers_(std::move(timers)) {
    now_ = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    today_ = startOfDay(now_);
}

HomeClock::~HomeClock() {
    if (timer_) {
        timers_->cancel(*timer_);
    }
}

HomeClock& HomeClock::shared() {
    static auto* clock =
        new HomeClock(identity::Clock::system(), std::make_shared<runtime::SystemTimerSource>());
    return *clock;
}

void HomeClock::tick() {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    if (now != now_) {
        now_ = now;
        emit nowChanged();
    }
    if (const auto today = startOfDay(now); today != today_) {
        today_ = today;
        emit todayChanged();
    }
}

void HomeClock::hold() {
    if (holds_++ == 0) {
        tick();
        arm();
    }
}

void HomeClock::letGo() {
    if (holds_ == 0 || --holds_ > 0) {
        return;
    }
    if (timer_) {
        timers_->cancel(*timer_);
        timer_.reset();
    }
}

void HomeClock::arm() {
    timer_ = timers_->start(interval, [this] {
        timer_.reset();
        tick();
        arm();
    });
}

Instant HomeClock::startOfDay(Instant at) {
    const auto local = dateTimeOf(at).toLocalTime();
    const auto start = QDateTime(local.date(), QTime(0, 0), Qt::LocalTime);
    return Instant(std::chrono::milliseconds(start.toMSecsSinceEpoch()));
}

QDateTime HomeClock::nowValue() const {
    return dateTimeOf(now_);
}

QDateTime HomeClock::todayValue() const {
    return dateTimeOf(today_);
}

} // namespace torvane::home

#include "moc_HomeClock.cpp" // NOLINT(bugprone-suspicious-include)
