#include "KinestoKit/cursor/CursorMotionSprings.h"

#include <cmath>

namespace kinesto {

namespace {

constexpr double catchUpLimit = 1.0;
constexpr double catchUpResume = 1.0 / 60.0;

struct Axis {
    double position;
    double velocity;
    double force;
};

// One semi-implicit velocity Verlet step towards `target`.
Axis verlet(Axis a, double target, double stiffness, double drag, double dt) {
    double half = a.velocity + dt / 2 * a.force;
    double position = a.position + dt * half;
    double force = stiffness * (target - position) - drag * half;
    return {position, half + dt / 2 * force, force};
}

// After a long pause only the last 1/60 s is simulated.
double caughtUp(double stateTime, double targetTime) {
    return targetTime - stateTime > catchUpLimit ? targetTime - catchUpResume : stateTime;
}

} // namespace

namespace CursorMotionProgressAnimator {

CursorMotionProgress advance(double current, double target, CursorMotionSpringState state,
                             const CursorMotionSpringConfiguration& c) {
    Axis a = verlet({current, state.velocity, state.force}, target, c.stiffness, c.drag, c.dt);
    return {a.position, {state.time + c.dt, a.velocity, a.force}};
}

CursorMotionProgress advance(double current, double target, CursorMotionSpringState state,
                             const CursorMotionSpringConfiguration& c, double time) {
    state.time = caughtUp(state.time, time);
    CursorMotionProgress out{current, state};
    // A step that does not move time on would never end.
    if (!(c.dt > 0)) {
        return out;
    }
    while (out.state.time < time) {
        out = advance(out.progress, target, out.state, c);
    }
    return out;
}

bool isCloseEnough(double progress, double target, const CursorMotionSpringConfiguration& c) {
    return progress >= c.closeEnoughProgressThreshold &&
           std::fabs(target - progress) <= c.closeEnoughDistanceThreshold;
}

double closeEnoughTime(const CursorMotionSpringConfiguration& c) {
    CursorMotionProgress p{0, {}};
    for (int frame = 1; frame <= 4096; ++frame) {
        p = advance(p.progress, 1, p.state, c, double(frame) * c.dt);
        if (isCloseEnough(p.progress, 1, c)) {
            return p.state.time;
        }
    }
    return 1.43;
}

} // namespace CursorMotionProgressAnimator

CursorVisualSpringConfiguration
CursorVisualSpringConfiguration::make(double response, double dampingFraction, double dt,
                                      double idleVelocityThreshold) {
    double stiffness = idleVelocityThreshold;
    if (response > 0) {
        double w = 2 * std::numbers::pi / response;
        stiffness = std::min(w * w, idleVelocityThreshold);
    }
    return {response, dampingFraction,      stiffness, 2 * dampingFraction * std::sqrt(stiffness),
            dt,       idleVelocityThreshold};
}

const CursorVisualDynamicsConfiguration& CursorVisualDynamicsConfiguration::officialInspired() {
    static const CursorVisualDynamicsConfiguration c{
        CursorVisualSpringConfiguration::make(0.18, 0.76, 1.0 / 240.0, 28800),
        CursorVisualSpringConfiguration::make(0.24, 0.82, 1.0 / 240.0, 28800),
        14,
        0.26,
        0.0012,
        2.4,
        0.06,
        1.4,
        0.0045,
        9,
        0.12,
        0.00006,
        0.00012,
        0.22,
    };
    return c;
}

namespace CursorVisualDynamicsAnimator {

double normalizeAngle(double angle) {
    if (!std::isfinite(angle)) {
        return angle;
    }
    constexpr double pi = std::numbers::pi;
    if (std::fabs(angle) > 64 * pi) {
        angle = std::remainder(angle, 2 * pi);
    }
    while (angle > pi) {
        angle -= 2 * pi;
    }
    while (angle < -pi) {
        angle += 2 * pi;
    }
    return angle;
}

CursorVisualDynamicsState state(CursorPoint tipPosition, double time) {
    CursorVisualDynamicsState s;
    s.time = time;
    s.tipPosition = tipPosition;
    return s;
}

namespace {

double resolvedTargetAngle(CursorVector velocity, double baseHeading,
                           const CursorVisualDynamicsConfiguration& c) {
    if (velocity.length() > c.headingVelocityFloor) {
        return normalizeAngle(std::atan2(velocity.dy, velocity.dx) - baseHeading);
    }
    return 0;
}

CursorVisualDynamicsState advanceStep(CursorVisualDynamicsState s, CursorPoint target,
                                      double baseHeading, double m,
                                      const CursorVisualDynamicsConfiguration& c) {
    const auto& tip = c.tipSpring;
    const double dt = tip.dt;
    Axis x = verlet({s.tipPosition.x, s.tipVelocity.dx, s.tipForce.dx}, target.x, tip.stiffness,
                    tip.drag, dt);
    Axis y = verlet({s.tipPosition.y, s.tipVelocity.dy, s.tipForce.dy}, target.y, tip.stiffness,
                    tip.drag, dt);
    s.tipPosition = {x.position, y.position};
    s.tipVelocity = {x.velocity, y.velocity};
    s.tipForce = {x.force, y.force};

    double targetAngle =
        resolvedTargetAngle({s.tipVelocity.dx, m * s.tipVelocity.dy}, baseHeading, c);
    double half = s.angleVelocity + dt / 2 * s.angleForce;
    s.angle = normalizeAngle(s.angle + dt * half);
    double error = normalizeAngle(targetAngle - s.angle);
    s.angleForce = c.angleSpring.stiffness * error - c.angleSpring.drag * half;
    s.angleVelocity = half + dt / 2 * s.angleForce;
    s.time += dt;
    return s;
}

} // namespace

CursorVisualRenderState renderState(const CursorVisualDynamicsState& s, double idleAngleOffset,
                                    double baseHeading, double m,
                                    const CursorVisualDynamicsConfiguration& c) {
    CursorVector v{s.tipVelocity.dx, m * s.tipVelocity.dy};
    double speed = v.length();
    CursorVector h = speed > 0.001 ? v / speed
                                   : CursorVector{std::cos(idleAngleOffset + baseHeading),
                                                  std::sin(idleAngleOffset + baseHeading)};
    CursorVector q = h.perpendicular();
    double lateral =
        clamped(s.angleVelocity * c.bodyLateralScale, -c.bodyLateralMax, c.bodyLateralMax);
    double bodyLag = std::min(c.bodyOffsetMax, speed * c.bodyOffsetScale);
    double fogLag = std::min(c.fogOffsetMax, speed * c.fogOffsetScale);

    CursorVisualRenderState r;
    r.tipPosition = s.tipPosition;
    r.rotation = normalizeAngle(
        s.angle + clamped(idleAngleOffset, -c.animatedAngleOffsetMax, c.animatedAngleOffsetMax));
    r.cursorBodyOffset = -bodyLag * h + lateral * q;
    r.fogOffset = -fogLag * h + (0.6 * lateral) * q;
    r.fogOpacity = std::min(0.34, c.fogOpacityBase + speed * c.fogOpacityVelocityScale);
    r.fogScale = 1 + std::min(c.fogScaleMaxDelta, speed * c.fogScaleVelocityScale);
    return r;
}

CursorVisualDynamicsStep advance(const CursorVisualDynamicsState& state,
                                 CursorPoint targetTipPosition, double targetTime,
                                 double idleAngleOffset, double baseHeading,
                                 double renderYAxisMultiplier,
                                 const CursorVisualDynamicsConfiguration& c) {
    CursorVisualDynamicsState s = state;
    s.time = caughtUp(s.time, targetTime);
    if (c.tipSpring.dt > 0) {
        while (s.time < targetTime) {
            s = advanceStep(s, targetTipPosition, baseHeading, renderYAxisMultiplier, c);
        }
    }
    return {s, renderState(s, idleAngleOffset, baseHeading, renderYAxisMultiplier, c)};
}

} // namespace CursorVisualDynamicsAnimator

} // namespace kinesto
