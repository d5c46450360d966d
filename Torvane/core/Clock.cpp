#include "Torvane/core/Clock.h"

#include <QObject>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <unordered_map>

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

    Scheduled after(std::chrono::milliseconds delay, std::function<void()> work) override {
        return once_.add(delay, std::move(work));
    }

private:
    // One-off work by the timer that runs it, on timers of their own that can be stopped. Each
    // piece has a number never given again: calling off work that ran already cannot reach later
    // work whose timer took the same id.
    class OnceTimers final : public QObject {
    public:
        Scheduled add(std::chrono::milliseconds delay, std::function<void()> work) {
            // The precision QTimer::singleShot gives such a delay.
            const int timer = startTimer(
                delay, delay >= std::chrono::seconds(2) ? Qt::CoarseTimer : Qt::PreciseTimer);
            if (timer == 0) {
                return {};
            }
            const auto number = ++made_;
            waiting_.emplace(timer, Waiting{number, std::move(work)});
            return Scheduled([this, timer, number] {
                const auto found = waiting_.find(timer);
                if (found != waiting_.end() && found->second.number == number) {
                    killTimer(timer);
                    waiting_.erase(found);
                }
            });
        }

    protected:
        void timerEvent(QTimerEvent* event) override {
            const auto found = waiting_.find(event->timerId());
            if (found == waiting_.end()) {
                return;
            }
            killTimer(event->timerId());
            auto work = std::move(found->second.work);
            waiting_.erase(found);
            work();
        }

    private:
        struct Waiting {
            std::uint64_t number;
            std::function<void()> work;
        };
        std::unordered_map<int, Waiting> waiting_;
        std::uint64_t made_ = 0;
    };

    QObject owner_;
    OnceTimers once_;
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
