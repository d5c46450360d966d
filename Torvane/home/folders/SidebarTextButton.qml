import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// A small text button of the sidebar ("Show more", "Show less"): tertiary text, primary with a
// 5 % fill under the pointer, 22 × zoom high and as wide as its text with 6 points at each end.
AbstractButton {
    id: button

    property real zoom: 1

    implicitHeight: 22 * zoom
    implicitWidth: label.implicitWidth + 12
    padding: 0
    leftPadding: 6
    rightPadding: 6
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        outset: 0
        shown: button.visualFocus
    }
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: Theme.foreground
        opacity: button.hovered ? 0.05 : 0
    }
    contentItem: ControlText {
        id: label
        verticalAlignment: Text.AlignVCenter
        color: button.hovered ? Theme.foreground : Theme.tertiary
        font: HomeFonts.font("callout", button.zoom)
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideNone
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
