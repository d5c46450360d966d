import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The round button of a window's toolbar: an icon only, 36 × zoom square, a faint disc that
// answers hover and press (the interactive glass of other desktops has no X11 counterpart),
// drawn at 40 % when disabled.
AbstractButton {
    id: button

    property string systemName
    property real zoom: 1

    implicitWidth: 36 * zoom
    implicitHeight: 36 * zoom
    padding: 0
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: button.systemName
            pointSize: Theme.title3 * button.zoom
            color: Theme.foreground
        }
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.controlBackground
        border.width: button.visualFocus ? 2 : 0.5
        border.color: button.visualFocus ? Theme.accent : Theme.separator
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.contrast
            opacity: button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }
    }
    // The pointing hand from an area that takes no button and no hover: not a HoverHandler, which
    // this Qt keeps on a list while the pointer rests anywhere in the window (see
    // MessageRowHoverTracking).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
