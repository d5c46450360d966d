import QtQuick
import Torvane.Kit
import Torvane.Overlays

// The dot a card becomes on its way into the dock: solid once its row is to fill, else the
// running circle; a thin black ring around it keeps it visible over any background.
Item {
    id: dot

    property bool filled: false

    implicitWidth: 17.5
    implicitHeight: 17.5
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: 17.5
        height: 17.5
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: "black"
    }
    SymbolImage {
        anchors.centerIn: parent
        visible: dot.filled
        name: "circle.fill"
        pointSize: 14
        color: Theme.foreground
    }
    RunningCircle {
        anchors.centerIn: parent
        visible: !dot.filled
        pointSize: 14
        color: Theme.foreground
    }
}
