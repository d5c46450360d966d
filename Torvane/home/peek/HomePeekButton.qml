import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The peek's round button: a toolbar icon at eleven twelfths of its size on a disc of the
// theme's translucent fill with a hairline (X11 has no glass material). Only the disc takes
// presses. Its label is its tooltip and its accessible name; a press from the pointer, the
// keyboard or assistive technology runs `clicked`, the first click on an inactive peek too.
AbstractButton {
    id: button

    property string systemName
    property string label
    property bool tooltipOpensRight: false
    property real pointSize: 13
    // The scale of the peek's icons.
    readonly property real iconScale: 11 / 12

    text: label
    padding: 11 / 3
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.enabled) button.clicked()

    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = button.width / 2
            const dx = point.x - r
            const dy = point.y - button.height / 2
            return dx * dx + dy * dy <= r * r
        }
    }

    contentItem: MessageToolbarIcon {
        systemName: button.systemName
        tooltip: button.label
        tooltipOpensRight: button.tooltipOpensRight
        weight: Font.Medium
        pointSize: button.pointSize
        toolbarScale: button.iconScale
        enabled: button.enabled
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.controlBackground
        border.width: button.visualFocus ? 2 : 0.5
        border.color: button.visualFocus ? Theme.accent : Theme.separator
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.contrast
            opacity: button.pressed ? 0.12 : 0
        }
    }
}
