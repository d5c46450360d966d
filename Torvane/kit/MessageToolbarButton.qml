import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A button whose whole look is its toolbar icon: no bezel, no padding, no pressed look. Its
// accessible name is its text; a press from the pointer, the keyboard or assistive technology
// runs `clicked`.
AbstractButton {
    id: button

    property alias systemName: icon.systemName
    property alias tooltip: icon.tooltip
    property alias tooltipOpensRight: icon.tooltipOpensRight
    property alias pointSize: icon.pointSize
    property alias toolbarScale: icon.toolbarScale
    property alias fixedOpacity: icon.fixedOpacity
    property alias iconItem: icon

    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    contentItem: MessageToolbarIcon {
        id: icon
        enabled: button.enabled
    }
    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
