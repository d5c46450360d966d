import QtQuick
import Torvane.Overlays

// The dark round badge that pictures the secondary click of the user's pointer device: a disc
// of black at 75 %, the gesture's glyph scaled by size ÷ 24 about its centre, and a white rim at
// 25 %, 1 wide at every size. It has no animation of its own; its owner animates it in and out.
Item {
    id: badge

    // A gesture's name, as PointerKind.gesture gives it.
    property string gesture: "rightClick"
    property real size: 28

    width: size
    height: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.75)
    }
    RightClickGlyph {
        objectName: "clickGlyphPicture"
        anchors.centerIn: parent
        gesture: badge.gesture
        scale: badge.size / 24
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.25)
    }
}
