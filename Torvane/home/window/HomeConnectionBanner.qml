import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Sharing
import Torvane.Home

// The capsule at the top of the log while the app is not connected to its runtime: a small
// spinner and the connection text, at most two lines. The root view decides when it shows; the
// banner shows whatever text it is given. Its lengths stay put at every zoom; its font follows.
// Half a minute after it came up, while it stays, it offers "Taking longer than usual?" feedback
// about its text beside that text.
Item {
    id: banner

    property string status
    property real zoom: 1

    implicitWidth: capsule.width
    implicitHeight: capsule.height + 10

    Rectangle {
        id: capsule
        objectName: "connectionBanner"
        y: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.implicitWidth + 28
        height: row.implicitHeight + 14
        radius: height / 2
        color: Theme.controlBackground
        border.width: 0.5
        border.color: Theme.separator
        // One element that reads as its text.
        Accessible.role: Accessible.StaticText
        Accessible.name: banner.status

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                // Only while shown: a hidden spinner still ticks and redraws every window.
                running: visible
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 420)
                text: banner.status
                textFormat: Text.PlainText
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body * banner.zoom
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            SlowFeedback {
                anchors.verticalCenter: parent.verticalCenter
                shown: banner.status
                pixelSize: Theme.body * banner.zoom
                fileID: "Home/HomeConnectionBanner.qml"
                line: 60
            }
        }
    }
}
