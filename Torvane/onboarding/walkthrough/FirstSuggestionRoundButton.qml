import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The walkthrough's round button: a symbol in a 36-point circle of the accent colour, with its
// title in a dark capsule hung 4 points below it, outside the layout. The circle is the click
// area; the button is named by its title.
AbstractButton {
    id: button

    property string title
    property string systemImage

    readonly property real diameter: 36

    implicitWidth: diameter
    implicitHeight: diameter
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: button.clicked()

    background: Item {}
    contentItem: Item {
        FirstSuggestionCalloutSurface {
            anchors.fill: parent
            accent: true
        }
        SymbolImage {
            anchors.centerIn: parent
            name: button.systemImage
            color: "white"
            pointSize: Theme.title3
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            width: caption.implicitWidth + 12
            height: caption.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.88)
            Text {
                id: caption
                anchors.centerIn: parent
                text: button.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.callout
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
