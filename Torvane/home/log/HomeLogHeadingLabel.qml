import QtQuick
import Torvane.Kit
import Torvane.Home

// The capsule of the log heading's controls: the content in the primary colour (tertiary when
// disabled) on a pale capsule while the pointer is over it or while it is active.
Item {
    id: label

    property bool isActive: false
    default property alias content: holder.data
    readonly property bool hovered: hover.hovered
    readonly property color foreground: enabled ? Theme.foreground : Theme.tertiary

    Rectangle {
        objectName: "homeLogHeadingCapsule"
        anchors.fill: parent
        radius: height / 2
        color: Theme.foreground
        opacity: label.enabled && (label.hovered || label.isActive) ? 0.1 : 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 100; easing.type: Easing.OutQuad }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    HoverHandler { id: hover }
}
