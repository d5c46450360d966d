import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// "New Folder": a plus 20 × zoom square, secondary with an 8 % fill under the pointer; while it
// `pulses`, accent with an accent fill (12 %, 20 % hovered) and, unless the desktop asks for
// less motion, the pulse ring behind it.
AbstractButton {
    id: button

    property bool pulses: false
    property real zoom: 1

    text: "New Folder"
    implicitWidth: 20 * zoom
    implicitHeight: 20 * zoom
    padding: 0
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        outset: 0
        shown: button.visualFocus
    }
    Accessible.role: Accessible.Button
    Accessible.name: text

    PulseRing {
        anchors.fill: parent
        z: -1
        visible: button.pulses && !MotionPreference.reduceMotion
    }
    background: Rectangle {
        radius: 5
        color: button.pulses ? Theme.accent : Theme.foreground
        opacity: button.pulses ? (button.hovered ? 0.20 : 0.12) : (button.hovered ? 0.08 : 0)
    }
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: "plus"
            pointSize: 11 * button.zoom
            color: button.pulses ? Theme.accent
                   : button.hovered ? Theme.foreground : Theme.secondary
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
    MessageTooltipPresenter {
        text: button.text
        hovered: button.hovered
        edge: Qt.BottomEdge
        alignment: Qt.AlignRight
    }
}
