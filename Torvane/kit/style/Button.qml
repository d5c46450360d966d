import QtQuick
import QtQuick.Templates as T
import Torvane.Kit
import Torvane.Kit.Style

// A push button in the theme: the control colour with the control border, lighter under the
// pointer and darker while pressed; a highlighted (default) button takes the accent. A flat
// button shows its ground only under the pointer or while pressed.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 4
    leftPadding: 10
    rightPadding: 10
    spacing: 6

    icon.width: 16
    icon.height: 16

    contentItem: ControlText {
        color: !control.enabled ? Theme.tertiary
               : control.highlighted ? Theme.onAccent : Theme.foreground
    }

    background: ControlFrame {
        implicitWidth: 80
        implicitHeight: 24
        visible: !control.flat || control.down || control.checked || control.highlighted
                 || control.visualFocus || control.enabled && control.hovered
        readonly property color ground: control.highlighted ? Theme.accent : Theme.control
        // A checked button is darker; a highlighted one already says it is the chosen one and
        // keeps the accent.
        color: control.down || control.checked && !control.highlighted ? Qt.darker(ground, 1.2)
               : control.enabled && control.hovered ? Qt.lighter(ground, 1.12) : ground
        border.color: control.highlighted ? Theme.accent : Theme.controlBorder
        opacity: control.enabled ? 1 : 0.6
        focusShown: control.visualFocus
    }
}
