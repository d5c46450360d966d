import QtQuick
import Torvane.Kit

// The morning brief's sun: the face's ring with ten dots around it. Turning `rises` on plays a
// sunrise: the eight lower dots drop back onto the ring and grow out again pair by pair from the
// top down in 0.62 s. A mark first shown with `rises` on stays at rest; with reduced motion it
// never rises. Read as "Morning brief".
Item {
    id: brief

    property real size: 15
    property bool rises: false
    property color color: Theme.foreground
    readonly property bool rising: rise.running

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Morning brief"

    onRisesChanged: if (rises && !MotionPreference.reduceMotion) rise.restart()

    ProductMark {
        id: mark
        anchors.fill: parent
        kind: ProductMark.Brief
        pointSize: brief.size
        color: brief.color
        time: -1
    }
    SequentialAnimation {
        id: rise
        NumberAnimation {
            target: mark; property: "time"; from: 0; to: 0.62; duration: 620
        }
        PropertyAction { target: mark; property: "time"; value: -1 }
    }
}
