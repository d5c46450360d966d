#include "Torvane/settings/experiments/SwipeTestPad.h"

#include "Torvane/insitu/overlay/InSituNoteSize.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace torvane::settings::experiments {

namespace {

std::shared_ptr<runtime::TimerSource>& defaultTimers() {
    static std::shared_ptr<runtime::TimerSource> timers;
    return timers;
}

runtime::TimerSource::Duration seconds(double s) {
    return std::chrono::duration_cast<runtime::TimerSource::Duration>(
        std::chrono::duration<double>(s));
}

// The minimum edges count as inside, the maximum ones do not.
bool inside(const QRectF& r, QPointF p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

SwipeTestPad::SwipeTestPad(QObject* parent)
    : QObject(parent)
    , timers_(defaultTimers()) {
    if (!timers_) {
        timers_ = std::make_shared<runtime::SystemTimerSource>();
    }
}

SwipeTestPad::~SwipeTestPad() {
    cancelStilled();
    if (away_) {
        timers_->cancel(*away_);
    }
}

void SwipeTestPad::useTimers(std::shared_ptr<runtime::TimerSource> timers) {
    defaultTimers() = std::move(timers);
}

void SwipeTestPad::setTimers(std::shared_ptr<runtime::TimerSource> timers) {
    cancelStilled();
    if (away_) {
        timers_->cancel(*away_);
        away_.reset();
    }
    timers_ = std::move(timers);
}

double SwipeTestPad::clock() const {
    return std::chrono::duration<double>(timers_->clock()).count();
}

void SwipeTestPad::setSpeed(double speed) {
    // NaN never equals itself: compare what the pad judges by, and what it was given.
    if (speed == speed_ || (std::isnan(speed) && std::isnan(speed_))) {
        return;
    }
    const bool reached = reaches();
    speed_ = speed;
    emit speedChanged();
    emit readingChanged();
    if (reaches() != reached) {
        emit reachesChanged();
    }
}

double SwipeTestPad::fill() const {
    return std::clamp(now_ / most, 0.0, 1.0);
}

double SwipeTestPad::tick() const {
    return std::clamp(threshold() / most, 0.0, 1.0);
}

void SwipeTestPad::setNow(double now) {
    if (now == now_) {
        return;
    }
    const bool reached = reaches();
    now_ = now;
    emit nowChanged();
    emit readingChanged();
    if (reaches() != reached) {
        emit reachesChanged();
    }
}

void SwipeTestPad::setLast(std::optional<PadPass> last) {
    last_ = last;
    emit readingChanged();
}

void SwipeTestPad::lay(double width, double height, double textWidth, double textHeight) {
    lay(width, height, textWidth, textHeight, insitu::noteSize(noteText));
}

void SwipeTestPad::lay(double width, double height, double textWidth, double textHeight,
                       QSizeF noteFrame) {
    const double noteWidth = noteFrame.width();
    const double noteHeight = noteFrame.height();
    const double x = (width - textWidth - noteWidth - 14) / 2;
    const double y = height / 2 - textHeight / 2;
    const QRectF mark(x, y, std::ceil(textWidth), std::ceil(textHeight));
    const QRectF note(mark.right() + 14, mark.center().y() - noteHeight / 2, noteWidth, noteHeight);
    if (mark != mark_ || note != note_) {
        mark_ = mark;
        note_ = note;
        emit layoutChanged();
    }
}

void SwipeTestPad::cancelStilled() {
    if (stilled_) {
        timers_->cancel(*stilled_);
        stilled_.reset();
    }
}

void SwipeTestPad::moved(double x, double y) {
    const QPointF p(x, y);
    const auto reading = meter_.move(p, clock());
    if (reading.speed) {
        setNow(*reading.speed);
    }
    // Only the latest sample's wait may set the speed back to 0.
    cancelStilled();
    stilled_ = timers_->start(seconds(stillAfter), [this] {
        stilled_.reset();
        setNow(0);
    });
    if (gone_) {
        return;
    }
    const QRectF targets[] = {mark_.adjusted(-3, -1, 3, 1), note_};
    for (const auto& point : reading.crossed) {
        for (const auto& target : targets) {
            if (!inside(target, point)) {
                continue;
            }
            if (!reading.speed) {
                return;
            }
            crossing_ = std::max(*reading.speed, crossing_.value_or(0));
            if (*reading.speed >= threshold()) {
                finish(true);
            }
            return;
        }
    }
    if (crossing_) {
        const double fastest = *crossing_;
        crossing_.reset();
        setLast(PadPass{fastest, false});
    }
}

void SwipeTestPad::stopped() {
    meter_.reset();
    if (crossing_) {
        const double fastest = *crossing_;
        crossing_.reset();
        setLast(PadPass{fastest, false});
    }
    cancelStilled();
    setNow(0);
}

void SwipeTestPad::finish(bool putAway) {
    const double fastest = crossing_.value_or(0);
    crossing_.reset();
    setLast(PadPass{fastest, putAway});
    if (!putAway) {
        return;
    }
    gone_ = true;
    emit goneChanged();
    away_ = timers_->start(seconds(awayFor), [this] {
        away_.reset();
        gone_ = false;
        emit goneChanged();
    });
}

} // namespace torvane::settings::experiments

#include "moc_SwipeTestPad.cpp" // NOLINT(bugprone-suspicious-include)
