#include "KinestoKit/cursor/CursorMotionSprings.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace kinesto;
namespace progress = CursorMotionProgressAnimator;
namespace visual = CursorVisualDynamicsAnimator;

namespace {

using std::numbers::pi;
const auto official = CursorMotionSpringConfiguration::official();
const auto& dynamics = CursorVisualDynamicsConfiguration::officialInspired();

} // namespace

TEST(CursorMotionSprings, ConfigurationsDeriveStiffnessAndDrag) {
    EXPECT_NEAR(official.stiffness, std::pow(2 * pi / 1.4, 2), 1e-12);
    EXPECT_NEAR(official.drag, 2 * 0.9 * 2 * pi / 1.4, 1e-12);
    EXPECT_NEAR(dynamics.tipSpring.stiffness, 1218.4696791468346, 1e-9);
    EXPECT_NEAR(dynamics.tipSpring.drag, 53.05800926062762, 1e-9);
    EXPECT_NEAR(dynamics.angleSpring.stiffness, 685.3891945200944, 1e-9);
    EXPECT_NEAR(dynamics.angleSpring.drag, 42.93509959906051, 1e-9);
    auto instant = CursorVisualSpringConfiguration::make(0, 0.5, 1.0 / 240, 28800);
    EXPECT_EQ(instant.stiffness, 28800);
    EXPECT_NEAR(instant.drag, std::sqrt(28800.0), 1e-9);
    EXPECT_EQ(CursorVisualSpringConfiguration::make(0.01, 1, 1, 100).stiffness, 100);
}

TEST(CursorMotionSprings, ProgressStepsByVelocityVerlet) {
    const double k = official.stiffness, c = official.drag, dt = official.dt;
    auto one = progress::advance(0, 1, {}, official);
    EXPECT_EQ(one.progress, 0); // the first half step has no force yet
    EXPECT_NEAR(one.state.force, k, 1e-12);
    EXPECT_NEAR(one.state.velocity, dt / 2 * k, 1e-12);
    EXPECT_NEAR(one.state.time, dt, 1e-15);
    auto two = progress::advance(one.progress, 1, one.state, official);
    const double half = dt / 2 * k + dt / 2 * k;
    EXPECT_NEAR(two.progress, dt * half, 1e-15);
    EXPECT_NEAR(two.state.force, k * (1 - dt * half) - c * half, 1e-12);
}

TEST(CursorMotionSprings, SteppingToATimeCatchesUpAfterAPause) {
    // Five seconds behind: moved to 1/60 s before and simulated over that last 1/60 s only
    // (four steps, a fifth when rounding leaves the fourth a hair short).
    auto caught = progress::advance(0, 1, {}, official, 5.0);
    const double resumed = 5.0 - 1.0 / 60;
    const long steps = std::lround((caught.state.time - resumed) / official.dt);
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 5);
    EXPECT_GE(caught.state.time, 5.0);
    CursorMotionProgress fresh{0, {}};
    for (long i = 0; i < steps; ++i) {
        fresh = progress::advance(fresh.progress, 1, fresh.state, official);
    }
    EXPECT_EQ(caught.progress, fresh.progress);
    // Half a step ahead takes a whole step.
    auto partial = progress::advance(0, 1, {}, official, official.dt / 2);
    EXPECT_NEAR(partial.state.time, official.dt, 1e-15);
    // A time at or before the state's leaves it alone.
    CursorMotionSpringState ahead{2, 0.5, 3};
    auto same = progress::advance(0.3, 1, ahead, official, 2);
    EXPECT_EQ(same.progress, 0.3);
    EXPECT_EQ(same.state, ahead);
    EXPECT_EQ(progress::advance(0.3, 1, ahead, official, 1).state, ahead);
    // A step that does not move time on ends at once instead of never.
    auto still = official;
    still.dt = 0;
    EXPECT_EQ(progress::advance(0.3, 1, ahead, still, 9).progress, 0.3);
    auto stillDynamics = dynamics;
    stillDynamics.tipSpring.dt = 0;
    auto rest = visual::state({1, 2}, 0);
    EXPECT_EQ(visual::advance(rest, {50, 50}, 5, 0, 0, 1, stillDynamics).state.tipPosition,
              (CursorPoint{1, 2}));
}

TEST(CursorMotionSprings, CloseEnoughTime) {
    // The official spring first reaches 1 after 343 steps of 1/240 s; the time is the sum of
    // the steps, a hair under 343/240.
    EXPECT_DOUBLE_EQ(progress::closeEnoughTime(official), 1.429166666666663);
    CursorMotionProgress p{0, {}};
    int steps = 0;
    while (p.progress < 1 && steps < 1000) {
        p = progress::advance(p.progress, 1, p.state, official);
        ++steps;
    }
    EXPECT_EQ(steps, 343);
    EXPECT_TRUE(progress::isCloseEnough(p.progress, 1, official));
    // A spring that never gets there within 4096 frames.
    auto weak = official;
    weak.stiffness = 0.01;
    EXPECT_EQ(progress::closeEnoughTime(weak), 1.43);
    struct Case {
        double p;
        bool close;
    } cases[] = {{1.0, true}, {1.009, true}, {0.999, false}, {1.011, false}};
    for (auto c : cases) {
        EXPECT_EQ(progress::isCloseEnough(c.p, 1, official), c.close) << c.p;
    }
}

TEST(CursorVisualDynamics, RestingTipFacesTheIdleHeading) {
    auto rest = visual::state({50, 60}, 3);
    EXPECT_EQ(rest.time, 3);
    auto r = visual::renderState(rest, 0.1, -3 * pi / 4, 1, dynamics);
    EXPECT_EQ(r.tipPosition, (CursorPoint{50, 60}));
    EXPECT_NEAR(r.rotation, 0.1, 1e-15);
    EXPECT_EQ(r.cursorBodyOffset, (CursorVector{0, 0}));
    EXPECT_EQ(r.fogOffset, (CursorVector{0, 0}));
    EXPECT_EQ(r.fogOpacity, 0.12);
    EXPECT_EQ(r.fogScale, 1);
    // An idle offset is held to 0.26 either way.
    EXPECT_NEAR(visual::renderState(rest, 1.0, 0, 1, dynamics).rotation, 0.26, 1e-15);
    EXPECT_NEAR(visual::renderState(rest, -1.0, 0, 1, dynamics).rotation, -0.26, 1e-15);
}

TEST(CursorVisualDynamics, FastMotionIsCapped) {
    auto s = visual::state({0, 0}, 0);
    s.tipVelocity = {100000, 0};
    s.angleVelocity = 100; // a sideways shift of 6, held to 1.4
    auto r = visual::renderState(s, 0, 0, 1, dynamics);
    EXPECT_NEAR(r.cursorBodyOffset.dx, -2.4, 1e-12);
    EXPECT_NEAR(r.cursorBodyOffset.dy, 1.4, 1e-12);
    EXPECT_NEAR(r.fogOffset.dx, -9, 1e-12);
    EXPECT_NEAR(r.fogOffset.dy, 0.6 * 1.4, 1e-12);
    EXPECT_EQ(r.fogOpacity, 0.34);
    EXPECT_NEAR(r.fogScale, 1.22, 1e-15);
    // Slow motion: lags scale with the speed (here 100 points per second, upwards once the
    // y axis is flipped).
    s.tipVelocity = {0, 100};
    s.angleVelocity = 0;
    auto slow = visual::renderState(s, 0, 0, -1, dynamics);
    EXPECT_NEAR(slow.cursorBodyOffset.dy, 0.12, 1e-12);
    EXPECT_NEAR(slow.fogOffset.dy, 0.45, 1e-12);
    EXPECT_NEAR(slow.fogOpacity, 0.126, 1e-12);
    EXPECT_NEAR(slow.fogScale, 1.012, 1e-12);
}

TEST(CursorVisualDynamics, TipFollowsAndGlyphTurnsWithTheTravel) {
    const double base = -3 * pi / 4;
    auto s = visual::state({0, 0}, 0);
    auto moving = visual::advance(s, {200, 0}, 0.05, 0, base, 1, dynamics);
    EXPECT_GE(moving.state.time, 0.05);
    EXPECT_LT(moving.state.time, 0.05 + dynamics.tipSpring.dt);
    EXPECT_GT(moving.state.tipPosition.x, 0);
    EXPECT_LT(moving.state.tipPosition.x, 200);
    EXPECT_GT(moving.state.tipVelocity.dx, 14);
    // Heading right is 3π/4 from the base heading: the angle spring turns towards it.
    EXPECT_GT(moving.state.angle, 0);
    auto settled = moving;
    for (int frame = 4; frame <= 180; ++frame) {
        settled = visual::advance(settled.state, {200, 0}, frame / 60.0, 0, base, 1, dynamics);
    }
    EXPECT_NEAR(settled.state.tipPosition.x, 200, 1e-3);
    // Once slower than 14 points per second the glyph turns back to the base heading.
    EXPECT_NEAR(settled.state.angle, 0, 1e-3);
    EXPECT_NEAR(settled.render.rotation, 0, 1e-3);
}

TEST(CursorVisualDynamics, BothSpringsStepByTheTipSpringsStep) {
    auto odd = dynamics;
    odd.angleSpring.dt = 1; // never read
    auto s = visual::state({0, 0}, 0);
    auto a = visual::advance(s, {100, 40}, 0.2, 0, 0, 1, dynamics);
    auto b = visual::advance(s, {100, 40}, 0.2, 0, 0, 1, odd);
    EXPECT_EQ(a.state, b.state);
    EXPECT_NEAR(a.state.time, 48 * dynamics.tipSpring.dt, 1e-9);
    // Catching up after a long pause simulates the last 1/60 s only: the tip, pulled
    // towards 100, has gone a few points, not arrived.
    auto late = visual::advance(s, {100, 40}, 10.0, 0, 0, 1, dynamics);
    EXPECT_GE(late.state.time, 10.0);
    EXPECT_GT(late.state.tipPosition.x, 5);
    EXPECT_LT(late.state.tipPosition.x, 20);
}

TEST(CursorVisualDynamics, NormalizeAngle) {
    EXPECT_NEAR(visual::normalizeAngle(3 * pi / 2), -pi / 2, 1e-12);
    EXPECT_NEAR(visual::normalizeAngle(-5 * pi / 2), -pi / 2, 1e-12);
    EXPECT_EQ(visual::normalizeAngle(pi), pi);
    EXPECT_NEAR(visual::normalizeAngle(1e9), std::remainder(1e9, 2 * pi), 1e-6);
    EXPECT_TRUE(std::isinf(visual::normalizeAngle(INFINITY)));
}
