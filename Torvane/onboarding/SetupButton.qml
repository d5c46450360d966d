import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The main button of a setup page: prominent (filled with the accent colour), of the large
// control size, bound to Return while it is enabled and shown, with the pointing hand.
Button {
    id: button
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
    topPadding: 7
    bottomPadding: 7
    leftPadding: 18
    rightPadding: 18
    Accessible.name: text

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 32
        radius: Theme.radiusField
        color: button.enabled ? Theme.accent : Theme.controlBackground
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.foreground
        opacity: button.down ? 0.75 : 1
    }
    contentItem: ControlText {
        font: button.font
        color: button.enabled ? Theme.onAccent : Theme.tertiary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
        elide: Text.ElideNone
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: button.enabled && button.visible
        onActivated: button.clicked()
    }
    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
