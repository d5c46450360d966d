#pragma once
// The clock that time-relative texts of the Home read: `now`, refreshed every 10 seconds, and
// `today`, the start of the current local day, which changes only when the day does, so its
// readers are woken once a day.
//
// It ticks only while something holds it (the Home on screen), so that a closed Home wakes
// nothing: the first hold reads the time at once, so a day that changed meanwhile moves `today`
// before the Home shows it, and the last let-go stops the timer.

#include "Torvane/core/Clock.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/runtime/TimerSource.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace torvane::home {

class HomeClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Home clock is shared.")
    Q_PROPERTY(QDateTime now READ nowValue NOTIFY nowChanged)
    Q_PROPERTY(QDateTime today READ todayValue NOTIFY todayChanged)

public:
    static constexpr std::chrono::seconds interval{10};

    HomeClock(const identity::Clock& clock, std::shared_ptr<runtime::TimerSource> timers,
              QObject* parent = nullptr);
    ~HomeClock() override;

    // The one clock of the app, on the wall clock and real timers; made on first use.
    static HomeClock& shared();

    Instant now() const { return now_; }
    Instant today() const { return today_; }
    // Reads the time; `today` moves only when the day changed.
    void tick();
    // Holds and lets go of the ticks; each hold is let go once.
    void hold();
    void letGo();

signals:
    void nowChanged();
    void todayChanged();

private:
    void arm();
    static Instant startOfDay(Instant at);
    QDateTime nowValue() const;
    QDateTime todayValue() const;

    const identity::Clock& clock_;
    std::shared_ptr<runtime::TimerSource> timers_;
    std::optional<runtime::TimerSource::TimerId> timer_;
    Instant now_{};
    Instant today_{};
    int holds_ = 0;
};

} // namespace torvane::home
