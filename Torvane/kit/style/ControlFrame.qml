import QtQuick
import Torvane.Kit

// The ground and edge every framed control of the style shares (buttons, fields, boxes, switch
// tracks): the control's fill, a 1-pixel edge in the theme's control border, which stands out
// from the window's ground at 3:1 as WCAG asks of a control's edge, and the accent's focus ring
// while the keyboard is on the control, set apart from an edge in the accent (a highlighted
// button, a ticked box, a switch that is on).
Rectangle {
    id: frame

    property bool focusShown: false

    color: Theme.control
    border.width: 1
    border.color: Theme.controlBorder
    radius: 6

    FocusRing {
        shown: frame.focusShown
        besideAccent: Qt.colorEqual(frame.border.color, Theme.accent)
        radius: frame.radius + apart
    }
}
