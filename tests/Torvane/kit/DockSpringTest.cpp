// The app's one spring: its coefficients from response and damping fraction, its motion against
// the damped oscillator it stands for, the sub-steps and the clamped frame, when it rests, and
// the QML object that steps it on a hand-driven clock or, without one, on Qt's animation clock.

#include "Torvane/kit/DockSpring.h"

#include "Torvane/runtime/TimerSource.h"

#include <QAbstractAnimation>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

using namespace torvane;
using namespace torvane::messages;

namespace {

constexpr double frame = 1.0 / 120.0;

// Where an underdamped oscillator let go at rest `offset` from its target is after `t` seconds.
double oscillator(double response, double zeta, double offset, double t) {
    const double w = 2 * std::numbers::pi / response;
    const double wd = w * std::sqrt(1 - zeta * zeta);
    return std::exp(-zeta * w * t) *
           (offset * std::cos(wd * t) + zeta * w * offset / wd * std::sin(wd * t));
}

// Counts the ticks of Qt's animation clock, as any running animation sees them.
class AnimationTicks final : public QAbstractAnimation {
public:
    int duration() const override { return -1; }
    int ticks = 0;

protected:
    void updateCurrentTime(int) override { ++ticks; }
};

} // namespace

TEST(DockSpring, CoefficientsComeFromResponseAndDampingFraction) {
    struct Case {
        double response, zeta, k, c;
    };
    for (const Case& t : {Case{0.38, 0.8, 273.39624379748915, 26.455517082861416},
                          Case{0.3, 0.7, 438.6490844928604, 29.321531433504738},
                          Case{0.35, 0.85, 322.27279677026473, 30.51832863487228}}) {
        const DockSpring s(t.response, t.zeta);
        EXPECT_NEAR(s.stiffness(), t.k, 1e-9) << t.response;
        EXPECT_NEAR(s.damping(), t.c, 1e-9) << t.response;
    }
    const DockSpring dock(0.38, 0.8);
    EXPECT_NEAR(dock.stiffness(), 273.396, 5e-4);
    EXPECT_NEAR(dock.damping(), 26.456, 5e-4);
}

TEST(DockSpring, FollowsTheDampedOscillatorItStandsFor) {
    struct Case {
        double response, zeta;
    };
    for (const Case& t : {Case{0.38, 0.8}, Case{0.3, 0.7}, Case{0.35, 0.5}}) {
        const DockSpring s(t.response, t.zeta);
        // Sub-stepped Euler keeps within 2.5 % of the offset of the exact curve.
        DockSpringState<double> state{100, 0, 0};
        double time = 0;
        for (int n = 1; n <= 60; ++n) {
            s.advance(state, frame);
            time += frame;
            ASSERT_NEAR(state.position, oscillator(t.response, t.zeta, 100, time), 2.5)
                << t.response << " at " << time;
        }
    }
}

TEST(DockSpring, StepsInSubStepsAndCountsAtMostOneFrameOfAStall) {
    const DockSpring s(0.38, 0.8);
    // One frame of 1/120 s is four sub-steps of 1/480 s.
    DockSpringState<double> whole{0, 0, 100};
    DockSpringState<double> parts = whole;
    s.advance(whole, frame);
    for (int i = 0; i < 4; ++i) {
        s.advance(parts, 1.0 / 480.0);
    }
    EXPECT_NEAR(whole.position, parts.position, 1e-9);
    EXPECT_NEAR(whole.velocity, parts.velocity, 1e-9);
    // A single Euler step of the whole frame would land elsewhere: the sub-steps are real.
    const double oneStepVelocity = s.stiffness() * 100 * frame;
    EXPECT_GT(std::abs(oneStepVelocity * frame - whole.position), 0.05);

    // A frame delayed by a second moves the spring as far as one of 1/30 s.
    DockSpringState<double> stalled{0, 0, 100};
    DockSpringState<double> clamped = stalled;
    s.advance(stalled, 1.0);
    s.advance(clamped, 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(stalled.position, clamped.position);
    EXPECT_DOUBLE_EQ(stalled.velocity, clamped.velocity);
    // A clock that went backwards moves nothing.
    DockSpringState<double> back{0, 0, 100};
    s.advance(back, -0.5);
    EXPECT_EQ(back.position, 0);
    EXPECT_EQ(back.velocity, 0);
}

TEST(DockSpring, RestsWithinAThirdOfAPointBelowThreePointsASecond) {
    struct Case {
        QPointF offset, velocity;
        bool atRest;
    };
    for (const Case& t : {Case{{0.29, 0}, {0, 2.9}, true}, Case{{0.2, 0.2}, {2, 2}, true},
                          Case{{0.31, 0}, {0, 0}, false},
                          // Each coordinate is close; the distance is not.
                          Case{{0.25, 0.25}, {0, 0}, false}, Case{{0, 0}, {0, 3.1}, false},
                          Case{{0, 0}, {2.5, 2.5}, false}}) {
        const DockSpringState<QPointF> point{QPointF(10, 10) + t.offset, t.velocity, {10, 10}};
        EXPECT_EQ(DockSpring::isAtRest(point), t.atRest) << t.offset.x() << "," << t.offset.y();
    }
    EXPECT_TRUE(DockSpring::isAtRest(DockSpringState<double>{5.29, -2.9, 5}));
    EXPECT_FALSE(DockSpring::isAtRest(DockSpringState<double>{5.31, 0, 5}));

    // The dock's spring across 100 pt comes to rest in about half a second of frames, both
    // coordinates arriving together.
    const DockSpring s(0.38, 0.8);
    DockSpringState<QPointF> rail{{0, 0}, {0, 0}, {100, -50}};
    int frames = 0;
    while (!DockSpring::isAtRest(rail) && frames < 1000) {
        s.advance(rail, frame);
        ++frames;
    }
    EXPECT_GT(frames, 40);
    EXPECT_LT(frames, 90);
    EXPECT_NEAR(rail.position.y() / rail.position.x(), -0.5, 1e-6);
}

TEST(DockSpringAnimator, MovesToItsTargetOnTheInjectedClockAndSnapsThereAtRest) {
    auto source = std::make_shared<runtime::ManualTimerSource>();
    OverlayTimers timers(source);
    DockSpringAnimator spring;
    spring.setTimers(&timers);
    spring.setResponse(0.3);
    spring.setDampingFraction(0.7);
    spring.jump(10);
    QSignalSpy settled(&spring, &DockSpringAnimator::settled);
    QSignalSpy values(&spring, &DockSpringAnimator::valueChanged);

    spring.setTo(110);
    EXPECT_TRUE(spring.running());
    EXPECT_EQ(spring.value(), 10) << "nothing moves before the clock does";
    source->advance(std::chrono::milliseconds(100));
    // Every step told the views: one change a tick.
    EXPECT_GE(values.count(), 11);
    EXPECT_GT(spring.value(), 30);
    EXPECT_LT(spring.value(), 110);
    EXPECT_EQ(source->pendingCount(), 1u);

    // Retargeting keeps the velocity and the one timer.
    const double speed = spring.velocity().x();
    spring.setTo(60);
    EXPECT_EQ(spring.velocity().x(), speed);
    EXPECT_EQ(source->pendingCount(), 1u);

    source->advance(std::chrono::seconds(2));
    EXPECT_FALSE(spring.running());
    EXPECT_EQ(spring.value(), 60);
    EXPECT_EQ(spring.velocity(), QPointF());
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(source->pendingCount(), 0u);
    // At rest nothing ticks, and setting the same target again starts nothing.
    const auto changes = values.count();
    spring.setTo(60);
    source->advance(std::chrono::seconds(1));
    EXPECT_EQ(values.count(), changes);
    EXPECT_FALSE(spring.running());
}

TEST(DockSpringAnimator, MovesAPointAndTakesTargetsAtOnceWhenInstant) {
    auto source = std::make_shared<runtime::ManualTimerSource>();
    OverlayTimers timers(source);
    DockSpringAnimator spring;
    spring.setTimers(&timers);
    spring.jumpToPoint({0, 0});
    spring.setToPoint({30, 40});
    source->advance(std::chrono::milliseconds(50));
    const QPointF mid = spring.point();
    EXPECT_GT(mid.x(), 0);
    EXPECT_NEAR(mid.y() / mid.x(), 40.0 / 30.0, 1e-6);

    // Reduced motion mid-way puts it at its target; later targets are taken at once.
    spring.setInstant(true);
    EXPECT_EQ(spring.point(), QPointF(30, 40));
    EXPECT_FALSE(spring.running());
    spring.setToPoint({-5, 7});
    EXPECT_EQ(spring.point(), QPointF(-5, 7));
    EXPECT_EQ(source->pendingCount(), 0u);

    // Destroyed while running, it leaves no timer behind.
    spring.setInstant(false);
    {
        DockSpringAnimator other;
        other.setTimers(&timers);
        other.setTo(100);
        EXPECT_EQ(source->pendingCount(), 1u);
    }
    EXPECT_EQ(source->pendingCount(), 0u);
}

TEST(DockSpringAnimator, WithoutTimersStepsOnceATickOfTheAnimationClockAndStopsAtRest) {
    // Beside another running animation: the spring steps in the clock's ticks, never between
    // them, so the two wake the app together, once a frame.
    AnimationTicks clock;
    clock.start();
    DockSpringAnimator spring;
    spring.setResponse(0.3);
    spring.setDampingFraction(0.8);
    spring.jump(0);
    std::vector<int> stepTicks;
    QObject::connect(&spring, &DockSpringAnimator::valueChanged,
                     [&] { stepTicks.push_back(clock.ticks); });
    QSignalSpy settled(&spring, &DockSpringAnimator::settled);
    spring.setTo(100);
    EXPECT_TRUE(spring.running());
    EXPECT_EQ(spring.value(), 0) << "nothing moves before the clock ticks";
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() > 0; }, 5000));

    EXPECT_FALSE(spring.running());
    EXPECT_EQ(spring.value(), 100);
    EXPECT_EQ(settled.count(), 1);
    ASSERT_GT(stepTicks.size(), 5u);
    for (std::size_t i = 1; i < stepTicks.size(); ++i) {
        EXPECT_GT(stepTicks[i], stepTicks[i - 1]) << "two steps within one tick, at step " << i;
    }
    // At rest it steps no more while the clock runs on.
    const auto steps = stepTicks.size();
    const int ticks = clock.ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.ticks >= ticks + 3; }, 5000));
    EXPECT_EQ(stepTicks.size(), steps);
}
