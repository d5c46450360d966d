import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// The small tinted link-style button that opens a run's result (or the browser tab it worked
// in), with a spinner while the result is being opened. It stays enabled while opening.
AbstractButton {
    id: button

    property string title: "Open result"
    property bool isOpening: false
    property real zoom: 1

    objectName: "openResult"
    text: title
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    background: null
    contentItem: Row {
        id: row
        spacing: 4
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * button.zoom
            Accessible.ignored: true
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            BusyIndicator {
                visible: button.isOpening
                anchors.centerIn: parent
                width: 16
                height: 16
                scale: 0.75
                running: visible
                Accessible.ignored: true
            }
            SymbolImage {
                visible: !button.isOpening
                anchors.centerIn: parent
                name: "arrow.up.right"
                pointSize: 11 * button.zoom
                color: Theme.accent
            }
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
