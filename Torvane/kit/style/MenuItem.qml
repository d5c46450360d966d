import QtQuick
import QtQuick.Templates as T
import Torvane.Kit
import Torvane.Kit.Style

// A menu item in the theme's look: its title as plain text, the accent under the pointer or the
// keyboard, dimmed while it cannot be chosen, a check box while checkable.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 6
    leftPadding: 10
    rightPadding: 10
    spacing: 6

    icon.width: 16
    icon.height: 16

    readonly property color textColor: !enabled ? Theme.tertiary
                                       : down || highlighted ? Theme.onAccent : Theme.foreground

    contentItem: ControlText {
        color: control.textColor
    }

    arrow: SymbolImage {
        x: control.mirrored ? control.padding : control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.subMenu
        rotation: control.mirrored ? 180 : 0
        name: "chevron.right"
        pointSize: 10
        color: control.textColor
    }

    indicator: CheckIndicator {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        control: control
        visible: control.checkable
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 22
        radius: 4
        color: Theme.accent
        visible: control.enabled && (control.down || control.highlighted)
    }
}
