import QtQuick
import Torvane.Kit

// The ellipsis that labels a folder's menu and the folder options: secondary, primary with a
// 10 % fill while `hovered`, centred in 22 × zoom by 20 × zoom.
Item {
    id: label

    property bool hovered: false
    property real zoom: 1

    implicitWidth: 22 * zoom
    implicitHeight: 20 * zoom

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Theme.foreground
        opacity: label.hovered ? 0.10 : 0
    }
    SymbolImage {
        anchors.centerIn: parent
        name: "ellipsis"
        pointSize: Theme.body * label.zoom
        color: label.hovered ? Theme.foreground : Theme.secondary
    }
}
