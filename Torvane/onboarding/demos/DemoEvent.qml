import QtQuick
import Torvane.Kit

// One calendar event at `frame`: its title at the top, on a faint wash of its colour with a
// bar of the full colour down its leading edge, rounded 4. No height draws nothing at all.
Item {
    id: event

    property rect frame
    property string title
    property real titleOpacity: 1
    property color baseColor: Theme.accent

    x: frame.x
    y: frame.y
    width: frame.width
    height: frame.height
    visible: height > 0
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(event.baseColor.r, event.baseColor.g, event.baseColor.b, 0.18)
    }
    // The bar is the leading 2 points of a block of the full colour, so it bends with the
    // block's rounded corners instead of standing square in them.
    Item {
        width: 2
        height: parent.height
        clip: true
        Rectangle {
            width: event.width
            height: parent.height
            radius: 4
            color: event.baseColor
        }
    }
    Text {
        x: 5
        y: 4
        width: parent.width - 10
        text: event.title
        textFormat: Text.PlainText
        opacity: event.titleOpacity
        visible: opacity > 0
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        font.weight: Font.DemiBold
    }
}
