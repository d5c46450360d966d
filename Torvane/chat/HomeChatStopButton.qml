import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat

// The stop control beside a turn in progress, a chat's or a run's: a small square stop symbol,
// brighter while hovered, disabled while the stop request runs. The progress view says when it
// shows and what a press stops.
AbstractButton {
    id: button

    property bool isStopping: false
    property real zoom: 1

    implicitWidth: 18 * zoom
    implicitHeight: 18 * zoom
    enabled: !isStopping
    text: isStopping ? "Stopping" : "Stop"
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    background: null
    contentItem: SymbolImage {
        name: "stop.fill"
        pointSize: 13 * button.zoom
        color: Theme.foreground
        opacity: button.hovered && !button.isStopping ? 1 : 0.72
        Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }
    }
    // Not a HoverHandler, which this Qt keeps on a list while the pointer rests (see
    // MessageRowHoverTracking).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
    ToolTip.visible: hovered
    ToolTip.text: isStopping ? "Stopping…" : "Stop"
}
