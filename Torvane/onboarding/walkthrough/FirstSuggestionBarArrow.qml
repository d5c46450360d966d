import QtQuick
import QtQuick.Controls
import Torvane.Kit

// One of the tutorial bar's arrows: a symbol in a 24-point box that takes the click, the
// pointing hand while it is enabled, half seen and the arrow cursor while it is not.
AbstractButton {
    id: arrow

    property string label
    property string systemImage

    anchors.verticalCenter: parent.verticalCenter
    implicitWidth: 24
    implicitHeight: 24
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (arrow.enabled) arrow.clicked()

    background: Item {}
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: arrow.systemImage
            color: "white"
            opacity: arrow.enabled ? 1 : 0.35
            pointSize: Theme.body
        }
    }
    HoverHandler {
        cursorShape: arrow.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
