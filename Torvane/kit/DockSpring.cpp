#include "Torvane/kit/DockSpring.h"

#include <QAbstractAnimation>
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvane::messages {

namespace {

template <typename Value>
void integrateSpring(DockSpringState<Value>& s, double elapsed, double k, double c) {
    double dt = std::min(elapsed, DockSpring::maxFrame);
    while (dt > 0) {
        const double h = std::min(dt, DockSpring::maxStep);
        // Semi-implicit Euler: the position moves with the new velocity, which keeps the spring
        // stable at this step size.
        s.velocity += (-k * (s.position - s.target) - c * s.velocity) * h;
        s.position += s.velocity * h;
        dt -= h;
    }
}

double springLength(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

} // namespace

DockSpring::DockSpring(double response, double dampingFraction)
    : response_(response)
    , dampingFraction_(dampingFraction)
    , stiffness_(std::pow(2 * std::numbers::pi / response, 2))
    , damping_(4 * std::numbers::pi * dampingFraction / response) {}

void DockSpring::advance(DockSpringState<double>& state, double elapsed) const {
    integrateSpring(state, elapsed, stiffness_, damping_);
}

void DockSpring::advance(DockSpringState<QPointF>& state, double elapsed) const {
    integrateSpring(state, elapsed, stiffness_, damping_);
}

bool DockSpring::isAtRest(const DockSpringState<double>& state) {
    return std::abs(state.position - state.target) < restDistance &&
           std::abs(state.velocity) < restSpeed;
}

bool DockSpring::isAtRest(const DockSpringState<QPointF>& state) {
    return springLength(state.position - state.target) < restDistance &&
           springLength(state.velocity) < restSpeed;
}

// Qt's animation clock: an animation without end whose every update is a step of the spring.
// Qt's timer for animations ticks once for all that run, and stops when none does.
class DockSpringAnimator::FrameClock final : public QAbstractAnimation {
public:
    explicit FrameClock(DockSpringAnimator& spring)
        : spring_(spring) {}
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int time) override { spring_.stepFrame(time); }

private:
    DockSpringAnimator& spring_;
};

DockSpringAnimator::DockSpringAnimator(QObject* parent)
    : QObject(parent) {}

DockSpringAnimator::~DockSpringAnimator() {
    stop();
}

bool DockSpringAnimator::running() const {
    return timer_.has_value() || (frames_ && frames_->state() == QAbstractAnimation::Running);
}

void DockSpringAnimator::setResponse(double response) {
    if (!(response > 0) || response == spring_.response()) {
        return;
    }
    spring_ = DockSpring(response, spring_.dampingFraction());
    emit springChanged();
}

void DockSpringAnimator::setDampingFraction(double dampingFraction) {
    if (!(dampingFraction >= 0) || dampingFraction == spring_.dampingFraction()) {
        return;
    }
    spring_ = DockSpring(spring_.response(), dampingFraction);
    emit springChanged();
}

void DockSpringAnimator::setToPoint(const QPointF& target) {
    if (target == state_.target && (running() || state_.position == target)) {
        return;
    }
    state_.target = target;
    emit toChanged();
    if (instant_) {
        stop();
        state_.velocity = {};
        place(target);
        emit settled();
        return;
    }
    start();
}

void DockSpringAnimator::setInstant(bool instant) {
    if (instant == instant_) {
        return;
    }
    instant_ = instant;
    emit instantChanged();
    if (instant_ && running()) {
        jumpToPoint(state_.target);
    }
}

void DockSpringAnimator::setTimers(OverlayTimers* timers) {
    if (timers == timers_) {
        return;
    }
    const bool wasRunning = running();
    stop();
    timers_ = timers;
    emit timersChanged();
    if (wasRunning) {
        start();
    }
}

void DockSpringAnimator::jumpToPoint(const QPointF& point) {
    stop();
    state_.velocity = {};
    if (state_.target != point) {
        state_.target = point;
        emit toChanged();
    }
    place(point);
}

void DockSpringAnimator::start() {
    if (running()) {
        return; // the running spring carries on toward the new target
    }
    if (timers_) {
        timerSource_ = &timers_->source();
        lastTick_ = timerSource_->clock();
        schedule();
    } else {
        if (!frames_) {
            frames_ = std::make_unique<FrameClock>(*this);
        }
        lastFrame_ = 0;
        frames_->start();
    }
    emit runningChanged();
}

void DockSpringAnimator::stop() {
    if (!running()) {
        return;
    }
    if (timer_) {
        timerSource_->cancel(*timer_);
        timer_.reset();
        timerSource_ = nullptr;
    }
    if (frames_) {
        frames_->stop();
    }
    emit runningChanged();
}

void DockSpringAnimator::schedule() {
    timer_ = timerSource_->start(tickInterval, [this] {
        timer_.reset();
        tick();
    });
}

void DockSpringAnimator::tick() {
    const auto now = timerSource_->clock();
    const double elapsed = std::chrono::duration<double>(now - lastTick_).count();
    lastTick_ = now;
    timerSource_ = nullptr;
    step(elapsed);
}

void DockSpringAnimator::stepFrame(int time) {
    const double elapsed = (time - lastFrame_) / 1000.0;
    lastFrame_ = time;
    // The clock's first update comes as it starts, at no time at all.
    if (elapsed > 0) {
        step(elapsed);
    }
}

bool DockSpringAnimator::step(double elapsed) {
    // Stepped on a copy: `place` tells the views only what differs from what they last read.
    DockSpringState<QPointF> next = state_;
    spring_.advance(next, elapsed);
    state_.velocity = next.velocity;
    if (DockSpring::isAtRest(next)) {
        state_.velocity = {};
        if (frames_) {
            frames_->stop();
        }
        emit runningChanged();
        place(state_.target);
        emit settled();
        return false;
    }
    if (timers_) {
        timerSource_ = &timers_->source();
        schedule();
    }
    place(next.position);
    return true;
}

void DockSpringAnimator::place(const QPointF& position) {
    // Exact: Qt's point comparison is fuzzy and would hold back the last small steps.
    if (position.x() == state_.position.x() && position.y() == state_.position.y()) {
        return;
    }
    const bool xMoved = position.x() != state_.position.x();
    state_.position = position;
    if (xMoved) {
        emit valueChanged();
    }
    emit pointChanged();
}

} // namespace torvane::messages

#include "moc_DockSpring.cpp" // NOLINT(bugprone-suspicious-include)
