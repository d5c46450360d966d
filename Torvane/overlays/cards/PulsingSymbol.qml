import QtQuick
import Torvane.Kit
import Torvane.Overlays

// A symbol with a second one pulsing over it: the pulse fades in and out once a second, every
// pulse on screen in the phase of one shared 2-second cycle (a pulse that starts waits for the
// cycle's next turn). Both are still layers, so a frame only changes the pulse's opacity. With
// reduced motion the pulse stands at half opacity; turning it off starts the pulse in phase.
Item {
    id: symbol

    property string base: "circle"
    property real baseOpacity: 1
    property string pulse: "circle.fill"
    property real pointSize: 13
    property color color: Theme.foreground
    readonly property bool pulsing: animation.running

    implicitWidth: sizer.implicitWidth
    implicitHeight: sizer.implicitHeight
    Accessible.ignored: true

    function restartPulse() {
        animation.stop()
        pulseLayer.opacity = MotionPreference.reduceMotion ? 0.5 : 0
        if (!MotionPreference.reduceMotion && symbol.visible) {
            wait.duration = OverlayCards.pulseWait()
            animation.start()
        }
    }
    Component.onCompleted: restartPulse()
    onVisibleChanged: restartPulse()
    Connections {
        target: MotionPreference
        function onReduceMotionChanged() { symbol.restartPulse() }
    }

    // The base symbol, hidden, gives the size.
    SymbolImage {
        id: sizer
        visible: false
        name: symbol.base
        pointSize: symbol.pointSize
    }
    AnimatedLayers {
        anchors.fill: parent
        SymbolImage {
            name: symbol.base
            pointSize: symbol.pointSize
            color: symbol.color
            opacity: symbol.baseOpacity
            layer.enabled: true
        }
        SymbolImage {
            id: pulseLayer
            objectName: "pulseLayer"
            name: symbol.pulse
            pointSize: symbol.pointSize
            color: symbol.color
            opacity: 0
            layer.enabled: true
        }
    }
    SequentialAnimation {
        id: animation
        PauseAnimation {
            id: wait
        }
        SequentialAnimation {
            loops: Animation.Infinite
            NumberAnimation {
                target: pulseLayer
                property: "opacity"
                from: 0
                to: 1
                duration: 1000
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.37, 0, 0.63, 1, 1, 1]
            }
            NumberAnimation {
                target: pulseLayer
                property: "opacity"
                from: 1
                to: 0
                duration: 1000
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.37, 0, 0.63, 1, 1, 1]
            }
        }
    }
}
