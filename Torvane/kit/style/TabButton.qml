import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

// A tab in the theme: its title in the text colour (the secondary one while another tab is
// chosen), the control colour under the pointer, and the accent's bar under the chosen one; the
// accent's ring while it has the keyboard.
T.TabButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 4
    horizontalPadding: 8
    spacing: 6

    contentItem: ControlText {
        color: !control.enabled ? Theme.tertiary
               : control.checked ? Theme.foreground : Theme.secondary
    }

    background: Rectangle {
        implicitHeight: 28
        radius: 5
        color: control.down ? Qt.darker(Theme.control, 1.2)
               : control.hovered && control.enabled ? Theme.control : "transparent"

        Rectangle {
            objectName: "tabMark"
            visible: control.checked
            width: parent.width - 8
            x: 4
            height: 2
            y: control.TabBar.position === T.TabBar.Footer ? 0 : parent.height - height
            radius: 1
            color: Theme.accent
        }
        FocusRing {
            shown: control.visualFocus
            radius: parent.radius + outset
        }
    }
}
