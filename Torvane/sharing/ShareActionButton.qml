import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A share popover's main action ("Create link", "Update with new messages"): the full width, a
// symbol and the title, on the control fill.
AbstractButton {
    id: button

    property string systemName

    implicitHeight: 32
    padding: 0
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) button.clicked()
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: button.systemName
                pointSize: Theme.body
                color: Theme.foreground
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }
    }
    background: Rectangle {
        radius: Theme.radiusField
        color: Theme.controlBackground
        border.width: button.visualFocus ? 2 : 0.5
        border.color: button.visualFocus ? Theme.accent : Theme.separator
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.contrast
            opacity: button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }
    }
    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
