import QtQuick
import Torvane.Kit

// The keyboard's ring around a control that Tab or the arrows moved the keyboard to: the
// accent's 2-point outline just outside the control, drawn while `shown`. A control places it
// as its child (or its background's) and says when it shows. Around a control drawn in the accent
// (`besideAccent`) the ring stands a ring's width further out, the ground showing between: flush
// against an edge of its own colour it would read as a slightly larger control, not as a ring.
Rectangle {
    property bool shown: false
    property real outset: 2
    property bool besideAccent: false
    readonly property real apart: outset + (besideAccent ? border.width : 0)

    anchors.fill: parent
    anchors.margins: -apart
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
