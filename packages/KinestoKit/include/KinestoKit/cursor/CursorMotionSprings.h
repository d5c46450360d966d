#pragma once
// The damped springs that give the agent cursor its feel: a progress spring that carries a
// path parameter from 0 towards 1, and the visual dynamics that let the drawn tip trail
// the path point, turn the glyph towards its travel and derive how its body and soft
// shadow lag. Pure computation on values handed in; callers own the states.
//
// Every spring is stepped by semi-implicit velocity Verlet with a fixed step. Stepping up
// to a time catches up at most 1/60 s after a pause of more than a second.

#include "KinestoKit/cursor/CursorGeometry.h"

#include <numbers>

namespace kinesto {

struct CursorMotionSpringConfiguration {
    double response = 0;
    double dampingFraction = 0;
    double stiffness = 0;
    double drag = 0;
    double dt = 0;
    double closeEnoughProgressThreshold = 0;
    double closeEnoughDistanceThreshold = 0;
    double idleVelocityThreshold = 0;

    static constexpr CursorMotionSpringConfiguration official() {
        return {1.4, 0.9, 20.142049798141546, 8.078381109230897, 1.0 / 240.0, 1.0, 0.01, 28800};
    }
    friend bool operator==(const CursorMotionSpringConfiguration&,
                           const CursorMotionSpringConfiguration&) = default;
};

struct CursorMotionSpringState {
    double time = 0;
    double velocity = 0;
    double force = 0;
    friend bool operator==(const CursorMotionSpringState&,
                           const CursorMotionSpringState&) = default;
};

struct CursorMotionProgress {
    double progress = 0;
    CursorMotionSpringState state;
};

namespace CursorMotionProgressAnimator {

// One step of the configuration's dt.
CursorMotionProgress advance(double current, double target, CursorMotionSpringState state,
                             const CursorMotionSpringConfiguration& configuration);
// Steps up to `time` (the last step may pass it by less than dt); a state more than a
// second behind first jumps to 1/60 s before it.
CursorMotionProgress advance(double current, double target, CursorMotionSpringState state,
                             const CursorMotionSpringConfiguration& configuration, double time);
bool isCloseEnough(double progress, double target,
                   const CursorMotionSpringConfiguration& configuration);
// The simulated time after which a spring started at rest at 0 is close enough to 1
// (1.43 when it never gets there within 4096 frames).
double closeEnoughTime(const CursorMotionSpringConfiguration& configuration);

} // namespace CursorMotionProgressAnimator

struct CursorVisualSpringConfiguration {
    double response = 0;
    double dampingFraction = 0;
    double stiffness = 0;
    double drag = 0;
    double dt = 0;
    double idleVelocityThreshold = 0;

    // Derives stiffness ((2π ÷ response)², capped at idleVelocityThreshold, which is also
    // what a response of 0 or less gives) and drag (2·dampingFraction·√stiffness).
    static CursorVisualSpringConfiguration make(double response, double dampingFraction, double dt,
                                                double idleVelocityThreshold);
    friend bool operator==(const CursorVisualSpringConfiguration&,
                           const CursorVisualSpringConfiguration&) = default;
};

struct CursorVisualDynamicsConfiguration {
    CursorVisualSpringConfiguration tipSpring;
    CursorVisualSpringConfiguration angleSpring;
    double headingVelocityFloor = 0;
    double animatedAngleOffsetMax = 0;
    double bodyOffsetScale = 0;
    double bodyOffsetMax = 0;
    double bodyLateralScale = 0;
    double bodyLateralMax = 0;
    double fogOffsetScale = 0;
    double fogOffsetMax = 0;
    double fogOpacityBase = 0;
    double fogOpacityVelocityScale = 0;
    double fogScaleVelocityScale = 0;
    double fogScaleMaxDelta = 0;

    static const CursorVisualDynamicsConfiguration& officialInspired();
    friend bool operator==(const CursorVisualDynamicsConfiguration&,
                           const CursorVisualDynamicsConfiguration&) = default;
};

struct CursorVisualDynamicsState {
    double time = 0;
    CursorPoint tipPosition;
    CursorVector tipVelocity;
    CursorVector tipForce;
    double angle = 0;
    double angleVelocity = 0;
    double angleForce = 0;
    friend bool operator==(const CursorVisualDynamicsState&,
                           const CursorVisualDynamicsState&) = default;
};

struct CursorVisualRenderState {
    CursorPoint tipPosition;
    double rotation = 0;
    CursorVector cursorBodyOffset;
    CursorVector fogOffset;
    double fogOpacity = 0;
    double fogScale = 1;
    friend bool operator==(const CursorVisualRenderState&,
                           const CursorVisualRenderState&) = default;
};

struct CursorVisualDynamicsStep {
    CursorVisualDynamicsState state;
    CursorVisualRenderState render;
};

namespace CursorVisualDynamicsAnimator {

// At rest at the point: every velocity, force and angle 0.
CursorVisualDynamicsState state(CursorPoint tipPosition, double time);
// Steps both springs up to `targetTime` (catching up as the progress spring does) and
// derives the render state. Both springs step by the tip spring's dt.
CursorVisualDynamicsStep advance(const CursorVisualDynamicsState& state,
                                 CursorPoint targetTipPosition, double targetTime,
                                 double idleAngleOffset, double baseHeading,
                                 double renderYAxisMultiplier,
                                 const CursorVisualDynamicsConfiguration& configuration);
// The render state of a state as it is.
CursorVisualRenderState renderState(const CursorVisualDynamicsState& state, double idleAngleOffset,
                                    double baseHeading, double renderYAxisMultiplier,
                                    const CursorVisualDynamicsConfiguration& configuration);
// Adds or subtracts 2π until the angle lies in [−π, π].
double normalizeAngle(double angle);

} // namespace CursorVisualDynamicsAnimator

} // namespace kinesto
