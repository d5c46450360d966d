import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The confirmation of a sort: the sort demo, the question and what the sort does, then Cancel
// and the start button (enabled while the folder model is connected and loaded), or, when the
// chats in Other cannot be sorted yet, the reason and OK. Return is the start (or OK). 560 wide.
Item {
    id: confirm

    property HomeFolderFirstRunState firstRun: null
    property QtObject organization: null
    property real zoom: 1

    implicitWidth: 560 * zoom
    implicitHeight: column.implicitHeight + 22 * zoom

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 56 * confirm.zoom
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 500 * confirm.zoom
            height: 180 * confirm.zoom
            HomeFolderSortDemo {
                size: Qt.size(500, 180)
                organization: confirm.organization
                scale: confirm.zoom
                transformOrigin: Item.TopLeft
            }
        }
        Item {
            width: 1
            height: 18 * confirm.zoom
        }
        Text {
            objectName: "firstRunConfirmTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: confirm.firstRun ? confirm.firstRun.confirmTitle : ""
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: 22 * confirm.zoom
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item {
            width: 1
            height: 8 * confirm.zoom
        }
        Text {
            objectName: "firstRunConfirmBody"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(460 * confirm.zoom, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: confirm.firstRun ? confirm.firstRun.confirmBody : ""
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: 13.5 * confirm.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            width: 1
            height: 20 * confirm.zoom
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10 * confirm.zoom
            FirstRunButton {
                objectName: "firstRunOk"
                visible: confirm.firstRun !== null && confirm.firstRun.confirmBlocked
                isPrimary: true
                zoom: confirm.zoom
                text: (confirm.firstRun ? confirm.firstRun.okText : "")
                onClicked: confirm.firstRun.cancelConfirm()
            }
            FirstRunButton {
                objectName: "firstRunCancel"
                visible: confirm.firstRun !== null && !confirm.firstRun.confirmBlocked
                zoom: confirm.zoom
                text: (confirm.firstRun ? confirm.firstRun.cancelText : "")
                onClicked: confirm.firstRun.cancelConfirm()
            }
            FirstRunButton {
                objectName: "firstRunStart"
                visible: confirm.firstRun !== null && !confirm.firstRun.confirmBlocked
                enabled: confirm.firstRun !== null && confirm.firstRun.startEnabled
                isPrimary: true
                zoom: confirm.zoom
                text: confirm.firstRun ? confirm.firstRun.startText : ""
                onClicked: confirm.firstRun.startConfirmed()
            }
        }
    }
}
