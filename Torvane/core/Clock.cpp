#include "Torvane/core/Clock.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace torvane::identity {

namespace {

double secondsOn(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Durations are time the machine was awake, like the uptime they are compared with elsewhere:
// a sleep in the middle of an action does not count towards it.
class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    double uptime() const override { return secondsOn(CLOCK_MONOTONIC); }
};

// Keeps counting while the machine sleeps.
double bootTime() {
    return secondsOn(CLOCK_BOOTTIME);
}

// Qt's timers stand still while the machine sleeps; the work is due by the boot-time clock, which
// keeps counting, and the timer only wakes up often enough to notice.
class QtScheduler final : public Scheduler {
public:
    void every(std::chrono::seconds interval, std::function<void()> work) override {
        auto* timer = new QTimer(&owner_);
        timer->setTimerType(Qt::VeryCoarseTimer);
        const auto poll = std::min<std::chrono::seconds>(interval, std::chrono::seconds(60));
        timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(poll));
        const double seconds = static_cast<double>(interval.count());
        QObject::connect(timer, &QTimer::timeout, timer,
                         [work = std::move(work), seconds, due = bootTime() + seconds]() mutable {
                             const double now = bootTime();
                             if (now >= due) {
                                 due = now + seconds;
                                 work();
                             }
                         });
        timer->start();
    }

    void after(std::chrono::milliseconds delay, std::function<void()> work) override {
        QTimer::singleShot(delay, &owner_, std::move(work));
    }

private:
    QObject owner_;
};

std::string format(TimePoint t, bool millis) {
    const auto secs = unixSeconds(t);
    const std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string out(buf);
    if (millis) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() -
            secs * 1000;
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(ms));
        out += frac;
    }
    out += 'Z';
    return out;
}

} // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

Scheduler& Scheduler::qt() {
    static QtScheduler* scheduler = new QtScheduler; // lives for the process
    return *scheduler;
}

std::int64_t unixSeconds(TimePoint t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::string isoSeconds(TimePoint t) {
    return format(t, false);
}
std::string isoMilliseconds(TimePoint t) {
    return format(t, true);
}

} // namespace torvane::identity
