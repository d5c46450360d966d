import QtQuick
import Torvane.Kit

// The keyboard's ring around a control that Tab or the arrows moved the keyboard to: the
// accent's 2-point outline just outside the control, drawn while `shown`. A control places it
// as its child (or its background's) and says when it shows.
Rectangle {
    property bool shown: false
    property real outset: 2

    anchors.fill: parent
    anchors.margins: -outset
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
