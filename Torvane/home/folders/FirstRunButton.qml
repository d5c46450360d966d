import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The first run's capsule button: the title at 13.5 medium with 18 of room at each side, 34
// high; the primary one white on the accent, the other in the text colour on a faint capsule.
// Held down, the whole button shows at 0.8; hovering and the disabled state change nothing of
// the look. The capsule is the hit area.
AbstractButton {
    id: button

    property bool isPrimary: false
    property real zoom: 1

    implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + 2 * 18 * zoom
    implicitHeight: 34 * zoom
    padding: 0
    focusPolicy: Qt.NoFocus
    opacity: pressed ? 0.8 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled)
        clicked()

    background: Rectangle {
        radius: height / 2
        color: button.isPrimary ? Theme.accent : Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
    }
    contentItem: ControlText {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.isPrimary ? "white" : Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: 13.5 * button.zoom
        font.weight: Font.Medium
    }
}
