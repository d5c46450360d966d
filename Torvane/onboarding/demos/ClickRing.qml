import QtQuick
import Torvane.Kit

// A ring that spreads from the point of a scripted click: from 30 % of its size at 35 % opacity
// to its full size and gone, eased out over 0.28 s once it is made. Its line is 1.5 wide inside
// its bounds at every size, before the ring's scale. Its owner removes it afterwards.
Item {
    id: ring

    property real size: 30
    // Set once, when the ring is made; it never shrinks back.
    property bool isExpanded: false
    // How far it has spread, 0 to 1.
    property real progress: 0

    width: size
    height: size
    scale: 0.3 + 0.7 * progress
    opacity: 0.35 * (1 - progress)
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: Theme.foreground
    }

    NumberAnimation {
        id: spread
        target: ring
        property: "progress"
        to: 1
        duration: 280
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    Component.onCompleted: {
        isExpanded = true
        spread.start()
    }
}
