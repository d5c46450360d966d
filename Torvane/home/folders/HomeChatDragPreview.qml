import QtQuick
import Torvane.Kit

// The picture a dragged chat takes: a pill with a speech bubble and the chat's title on one
// line, in the callout size whatever the Home's zoom, 26 high and never wider than 260.
Rectangle {
    id: pill

    property string title

    implicitHeight: 26
    implicitWidth: Math.min(260, 20 + bubble.implicitWidth + 6 + label.implicitWidth)
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Theme.controlBackground
    border.width: 0.5
    border.color: Theme.separator

    SymbolImage {
        id: bubble
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "bubble.left"
        pointSize: Theme.callout
        color: Theme.secondary
    }
    Text {
        id: label
        x: bubble.x + bubble.width + 6
        width: pill.width - x - 10
        anchors.verticalCenter: parent.verticalCenter
        text: pill.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
    }
}
