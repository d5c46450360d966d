import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The choice stage: the title, the explanation and the two cards side by side, automatic first
// with the sort demo and manual second with the drag demo. The cards take clicks only while the
// folder model is connected and loaded. 640 wide with its margins.
Item {
    id: choice

    property HomeFolderFirstRunState firstRun: null
    property QtObject organization: null
    property real zoom: 1

    implicitWidth: 640 * zoom
    implicitHeight: column.implicitHeight + 18 * zoom

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 44 * choice.zoom
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: (choice.firstRun ? choice.firstRun.choiceTitle : "")
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: 22 * choice.zoom
            font.weight: Font.DemiBold
        }
        Item {
            width: 1
            height: 6 * choice.zoom
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(440 * choice.zoom, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: (choice.firstRun ? choice.firstRun.choiceSubtitle : "")
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * choice.zoom
        }
        Item {
            width: 1
            height: 16 * choice.zoom
        }
        Row {
            id: cards
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * choice.zoom
            enabled: choice.firstRun !== null && choice.firstRun.ready
            readonly property real tallest: Math.max(autoCard.implicitHeight, manualCard.implicitHeight)
            FirstRunChoiceCard {
                id: autoCard
                objectName: "firstRunAutoCard"
                height: cards.tallest
                zoom: choice.zoom
                title: (choice.firstRun ? choice.firstRun.autoTitle : "")
                note: (choice.firstRun ? choice.firstRun.autoNote : "")
                buttonText: (choice.firstRun ? choice.firstRun.autoButton : "")
                isPrimary: true
                onClicked: choice.firstRun.chooseAutomatic()
                Item {
                    width: 286 * choice.zoom
                    height: 214 * choice.zoom
                    HomeFolderSortDemo {
                        organization: choice.organization
                        scale: choice.zoom
                        transformOrigin: Item.TopLeft
                    }
                }
            }
            FirstRunChoiceCard {
                id: manualCard
                objectName: "firstRunManualCard"
                height: cards.tallest
                zoom: choice.zoom
                title: (choice.firstRun ? choice.firstRun.manualTitle : "")
                note: (choice.firstRun ? choice.firstRun.manualNote : "")
                buttonText: (choice.firstRun ? choice.firstRun.manualButton : "")
                onClicked: choice.firstRun.chooseManual()
                Item {
                    width: 286 * choice.zoom
                    height: 214 * choice.zoom
                    HomeFolderDragDemo {
                        organization: choice.organization
                        scale: choice.zoom
                        transformOrigin: Item.TopLeft
                    }
                }
            }
        }
    }
}
