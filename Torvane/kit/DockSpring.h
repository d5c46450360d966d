#pragma once
// The app's one spring, for the dock's rail, its corner moves, the sign-in tour and the scripted
// scenes. A spring is given as views think of it, by its response (the period of the undamped
// spring, in seconds) and its damping fraction (1 is critically damped); with a mass of 1 that
// makes the stiffness k = (2π / response)² and the damping coefficient c = 4π·ζ / response.
//
// It integrates in fixed small sub-steps (at most 1/480 s) and counts at most 1/30 s of any one
// frame, so a stalled frame neither blows it up nor makes it jump. It has come to rest once it is
// within 0.3 pt of its target and slower than 3 pt/s. Qt Quick's own SpringAnimation takes other
// units (a spring constant and a damping without mass), hence this one.
//
// `DockSpring` is the integrator over a 1-D value or a 2-D point, for C++ owners that drive it
// from their own clock (the dock's corner placement). `DockSpringAnimator` is the small QML object
// that moves a value or a point to its target. Given timers (a test's, a scripted scene's clock),
// it steps about 120 times a second on them; without, it steps on Qt's animation clock, in the
// same tick as every other running animation of the GUI thread, once a frame: the springs and
// fades of a view then wake the app together, and not at all once every one of them rests.
// GUI thread only.

#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace torvane::messages {

// A spring's moving part: where it is, how fast it goes (per second) and where it is going.
template <typename Value>
struct DockSpringState {
    Value position{};
    Value velocity{};
    Value target{};
};

class DockSpring {
public:
    static constexpr double maxStep = 1.0 / 480.0;
    static constexpr double maxFrame = 1.0 / 30.0;
    static constexpr double restDistance = 0.3;
    static constexpr double restSpeed = 3.0;

    DockSpring(double response, double dampingFraction);

    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }
    // k, per s².
    double stiffness() const { return stiffness_; }
    // c, per s.
    double damping() const { return damping_; }

    // Moves `state` on by a frame of `elapsed` seconds (at most `maxFrame` of it counts; none
    // when negative). Both coordinates of a point step together.
    void advance(DockSpringState<double>& state, double elapsed) const;
    void advance(DockSpringState<QPointF>& state, double elapsed) const;

    // Within `restDistance` of the target and slower than `restSpeed`.
    static bool isAtRest(const DockSpringState<double>& state);
    static bool isAtRest(const DockSpringState<QPointF>& state);

private:
    double response_;
    double dampingFraction_;
    double stiffness_;
    double damping_;
};

// Moves `value` (or `point`) to `to` (or `toPoint`) along a spring. Setting a target starts the
// spring from where it is, keeping its velocity, so a new target retargets a running spring; at
// rest the value snaps to its target and the velocity drops to zero. While `instant` holds (the
// views' reduced motion) a target is taken at once. `jump` and `jumpToPoint` put it somewhere
// without animating.
class DockSpringAnimator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double response READ response WRITE setResponse NOTIFY springChanged)
    Q_PROPERTY(
        double dampingFraction READ dampingFraction WRITE setDampingFraction NOTIFY springChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(QPointF point READ point NOTIFY pointChanged)
    Q_PROPERTY(QPointF toPoint READ toPoint WRITE setToPoint NOTIFY toChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool instant READ instant WRITE setInstant NOTIFY instantChanged)
    // The timers and their clock the spring steps on; Qt's animation clock when none is given.
    Q_PROPERTY(OverlayTimers* timers READ timers WRITE setTimers NOTIFY timersChanged)

public:
    // The step timer's interval, 120 times a second.
    static constexpr std::chrono::microseconds tickInterval{8333};

    explicit DockSpringAnimator(QObject* parent = nullptr);
    ~DockSpringAnimator() override;

    double response() const { return spring_.response(); }
    void setResponse(double response);
    double dampingFraction() const { return spring_.dampingFraction(); }
    void setDampingFraction(double dampingFraction);
    const DockSpring& spring() const { return spring_; }

    double value() const { return state_.position.x(); }
    double to() const { return state_.target.x(); }
    void setTo(double to) { setToPoint(QPointF(to, 0)); }
    QPointF point() const { return state_.position; }
    QPointF toPoint() const { return state_.target; }
    void setToPoint(const QPointF& target);
    QPointF velocity() const { return state_.velocity; }
    // Sets the velocity the spring carries on with (a fling's release speed, per second).
    void setVelocity(const QPointF& velocity) { state_.velocity = velocity; }
    bool running() const;
    bool instant() const { return instant_; }
    void setInstant(bool instant);
    OverlayTimers* timers() const { return timers_; }
    void setTimers(OverlayTimers* timers);

    // Puts the value at `value` at rest, target and all, without animating.
    Q_INVOKABLE void jump(double value) { jumpToPoint(QPointF(value, 0)); }
    Q_INVOKABLE void jumpToPoint(const QPointF& point);

signals:
    void springChanged();
    void valueChanged();
    void pointChanged();
    void toChanged();
    void runningChanged();
    void instantChanged();
    void timersChanged();
    // The spring came to rest at its target.
    void settled();

private:
    class FrameClock;

    void start();
    void stop();
    void schedule();
    void tick();
    // Moves the spring on by `elapsed` seconds; false once it has come to rest (and stopped).
    bool step(double elapsed);
    void stepFrame(int time);
    void place(const QPointF& position);

    DockSpring spring_{0.38, 0.8};
    DockSpringState<QPointF> state_;
    bool instant_ = false;
    OverlayTimers* timers_ = nullptr;
    runtime::TimerSource* timerSource_ = nullptr;
    std::optional<runtime::TimerSource::TimerId> timer_;
    runtime::TimerSource::Duration lastTick_{};
    // Made when the spring first runs without timers.
    std::unique_ptr<FrameClock> frames_;
    int lastFrame_ = 0; // the frame clock's time at the last step, in ms
};

} // namespace torvane::messages
