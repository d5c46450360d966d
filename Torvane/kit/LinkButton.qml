import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A plain text button: no bezel, the pointing hand, a focus ring for the keyboard, pressable by
// assistive technology.
AbstractButton {
    id: button

    property color color: Theme.link
    property bool underline: false
    property real pixelSize: Theme.body

    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    contentItem: ControlText {
        color: button.color
        opacity: button.enabled ? 1 : 0.4
        font.family: Theme.fontFamily
        font.pixelSize: button.pixelSize
        font.underline: button.underline
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        elide: Text.ElideNone
    }
    background: Rectangle {
        color: "transparent"
        radius: 3
        border.width: button.visualFocus ? 1 : 0
        border.color: Theme.accent
    }
    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
