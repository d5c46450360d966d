import QtQml
import QtQuick
import Torvane.Kit

// Shows a scene's value the way its last change asked (its DemoMotion): at once, along the
// change's timing curve, or on the app's one spring, always from where it stands on screen, so
// a change in mid-flight carries on from there. `shown` is what the view draws.
QtObject {
    id: animated

    property real value: 0
    property var motion
    // The spring's timers (the system's when none is given).
    property OverlayTimers timers: null
    property real shown: 0
    readonly property bool running: curve.running || spring.running

    function retarget() {
        curve.stop()
        if (!motion || motion.isNone) {
            spring.jump(value)
            shown = value
        } else if (motion.isSpring) {
            if (!spring.running)
                spring.jump(shown)
            spring.response = motion.response
            spring.dampingFraction = motion.dampingFraction
            spring.to = value
        } else {
            spring.jump(shown)
            curve.from = shown
            curve.to = value
            curve.duration = Math.max(1, Math.round(motion.duration * 1000))
            curve.easing.bezierCurve = motion.bezier
            curve.start()
        }
    }
    onValueChanged: retarget()
    Component.onCompleted: {
        spring.jump(value)
        shown = value
    }

    property NumberAnimation curve: NumberAnimation {
        target: animated
        property: "shown"
        easing.type: Easing.BezierSpline
    }
    property DockSpringAnimator spring: DockSpringAnimator {
        timers: animated.timers
        onValueChanged: if (running) animated.shown = value
        onSettled: animated.shown = value
    }
}
