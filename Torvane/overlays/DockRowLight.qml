import QtQuick
import Torvane.Messages

// The hover light behind a rail row: the primary colour at 0.12 over the row grown by `reach`
// on each edge, easing in and out over 0.12 s. It fills its parent and stays behind it, so it
// never changes the row's size; the row tells it when the pointer is on it.
Item {
    id: light

    // Edges by which the light reaches past the row: {top, left, bottom, right}.
    property var reach: ({top: 0, left: 0, bottom: 0, right: 0})
    property bool isHovered: false

    anchors.fill: parent
    z: -1
    Accessible.ignored: true

    Rectangle {
        objectName: "rowLight"
        anchors.fill: parent
        anchors.topMargin: -light.reach.top
        anchors.leftMargin: -light.reach.left
        anchors.bottomMargin: -light.reach.bottom
        anchors.rightMargin: -light.reach.right
        color: Theme.foreground
        opacity: light.isHovered ? 0.12 : 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }
}
