#include "Torvane/sharing/SlowFeedbackState.h"

#include <chrono>

namespace torvane::sharing {

SlowFeedbackState::SlowFeedbackState(QObject* parent)
    : QObject(parent) {
    setStore(nullptr);
}

SlowFeedbackState::~SlowFeedbackState() {
    stopDelay();
}

void SlowFeedbackState::setStore(FeedbackRequests* store) {
    store_ = store;
    disconnect(availability_);
    availability_ = connect(&this->store(), &FeedbackRequests::availableChanged, this,
                            &SlowFeedbackState::shownChanged);
}

void SlowFeedbackState::setAfter(int after) {
    if (after == after_) {
        return;
    }
    after_ = after;
    emit afterChanged();
}

void SlowFeedbackState::setWaiting(bool waiting) {
    if (waiting == waiting_) {
        return;
    }
    waiting_ = waiting;
    emit shownChanged();
}

void SlowFeedbackState::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    if (!onScreen_) {
        stopDelay();
    } else if (!late_) {
        if (!timers) {
            timers = std::make_shared<runtime::SystemTimerSource>();
        }
        QPointer<SlowFeedbackState> self(this);
        delay_ = timers->start(std::chrono::milliseconds(after_), [self] {
            if (!self) {
                return;
            }
            self->delay_.reset();
            self->late_ = true;
            emit self->shownChanged();
        });
    }
    emit shownChanged();
}

void SlowFeedbackState::stopDelay() {
    if (delay_ && timers) {
        timers->cancel(*delay_);
    }
    delay_.reset();
}

} // namespace torvane::sharing

#include "moc_SlowFeedbackState.cpp" // NOLINT(bugprone-suspicious-include)
