import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The card's close button: a bold "xmark" in a 26 circle, secondary at rest; under the pointer
// the glyph turns primary and a faint circle shows behind it, at once. Its tooltip is "Not now"
// in every stage; Escape presses it (through the Home's keys).
AbstractButton {
    id: button

    property real zoom: 1

    implicitWidth: 26 * zoom
    implicitHeight: 26 * zoom
    padding: 0
    focusPolicy: Qt.NoFocus
    text: "Not now"
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered
    ToolTip.text: text
    ToolTip.delay: 500

    background: Rectangle {
        radius: width / 2
        color: button.hovered ? Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08) : "transparent"
    }
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            pointSize: 10 * button.zoom
            color: button.hovered ? Theme.foreground : Theme.secondary
        }
    }
}
