import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
import Torvane.Home.Folders

// The sidebar's "FOLDERS" header on the layout's header slot, with the plus button when `plus`
// is set: at rest its back is invisible, pressed it shows a faint rounded square.
Item {
    id: header

    property size stageSize: Qt.size(286, 214)
    property bool hasPlus: false
    property bool plusPressed: false
    readonly property rect slot: FirstRunKit.header(stageSize)

    x: slot.x
    y: slot.y
    width: slot.width
    height: slot.height

    Text {
        x: 5
        y: 4
        height: parent.height - 4
        verticalAlignment: Text.AlignVCenter
        text: "FOLDERS"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: 8
        font.bold: true
        font.letterSpacing: 0.5
    }
    Rectangle {
        objectName: "firstRunPlus"
        visible: header.hasPlus
        x: parent.width - 5 - 13
        y: 4 + (parent.height - 4 - 13) / 2
        width: 13
        height: 13
        radius: 3
        color: DemoKit.alpha(Theme.foreground, header.plusPressed ? 0.14 : 0)
        SymbolImage {
            anchors.centerIn: parent
            name: "plus"
            pointSize: 8
            color: Theme.secondary
        }
    }
}
