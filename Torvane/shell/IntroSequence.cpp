#include "Torvane/shell/IntroSequence.h"

#include <algorithm>
#include <cmath>

namespace torvane::shell {

namespace {
int sharedLastFrame = 0;
} // namespace

IntroSequence::IntroSequence(QObject* parent)
    : IntroSequence(std::make_shared<runtime::SystemTimerSource>(), parent) {}

IntroSequence::IntroSequence(std::shared_ptr<runtime::TimerSource> timers, QObject* parent)
    : QObject(parent)
    , timers_(std::move(timers))
    , frameIndex_(sharedLastFrame) {}

IntroSequence::~IntroSequence() {
    if (timer_) {
        timers_->cancel(*timer_);
    }
}

const QStringList& IntroSequence::wordFrames() {
    static const QStringList frames = [] {
        const QString word = QString::fromLatin1(productWord);
        QStringList list;
        for (qsizetype k = 0; k <= word.size() - 2; ++k) {
            list << word.left(word.size() - 1 - k) + QLatin1Char('e');
        }
        return list;
    }();
    return frames;
}

int IntroSequence::lastFrameIndex() {
    return sharedLastFrame;
}

void IntroSequence::resetLastFrameIndex() {
    sharedLastFrame = 0;
}

double IntroSequence::pointSizeFor(double offeredWidth, double pointSize) {
    if (pointSize > 0) {
        return pointSize;
    }
    return std::min(offeredWidth * 0.035, 36.0) + 4;
}

QString IntroSequence::wordAt(int frameIndex) {
    const auto& frames = wordFrames();
    return frames[std::clamp<qsizetype>(frameIndex, 0, frames.size() - 1)];
}

void IntroSequence::setHovered(bool hovered) {
    if (hovered_ == hovered) {
        return;
    }
    hovered_ = hovered;
    emit hoveredChanged();
    if (running_) {
        restart();
    }
}

void IntroSequence::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce) {
        return;
    }
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
    if (running_) {
        restart();
    }
}

void IntroSequence::setRunning(bool running) {
    if (running_ == running) {
        return;
    }
    running_ = running;
    emit runningChanged();
    if (running_) {
        restart();
    } else if (timer_) {
        timers_->cancel(*std::exchange(timer_, std::nullopt));
    }
}

void IntroSequence::restart() {
    // The running steps end at once; a new run starts from the frame shown now.
    if (timer_) {
        timers_->cancel(*std::exchange(timer_, std::nullopt));
    }
    step(Stage::begin);
}

void IntroSequence::wait(std::chrono::microseconds delay, Stage next) {
    timer_ = timers_->start(delay, [this, next] {
        timer_.reset();
        step(next);
    });
}

void IntroSequence::step(Stage stage) {
    if (reduceMotion_) {
        return;
    }
    const int n = count();
    const int target = hovered_ ? 0 : n + 1;
    if (frameIndex_ == target) {
        return;
    }
    switch (stage) {
    case Stage::begin:
        if (frameIndex_ == 0) {
            wait(holdWhole, Stage::holdLast);
            return;
        }
        [[fallthrough]];
    case Stage::holdLast:
        if (frameIndex_ == n - 1) {
            wait(holdLast, Stage::move);
            return;
        }
        [[fallthrough]];
    case Stage::move: {
        const int next = frameIndex_ < target ? frameIndex_ + 1 : frameIndex_ - 1;
        const int m = std::max(frameIndex_, next);
        if (m < n) {
            timer_ = timers_->start(letterStep, [this, next] {
                timer_.reset();
                setFrame(next, 0);
                step(Stage::begin);
            });
        } else {
            const auto d = motionSteps[m - n];
            setFrame(next,
                     static_cast<int>(std::chrono::round<std::chrono::milliseconds>(d).count()));
            wait(d, Stage::begin);
        }
        return;
    }
    }
}

void IntroSequence::setFrame(int index, int animationMs) {
    animationMs_ = animationMs;
    frameIndex_ = index;
    sharedLastFrame = index;
    emit frameIndexChanged();
}

} // namespace torvane::shell

#include "moc_IntroSequence.cpp"
