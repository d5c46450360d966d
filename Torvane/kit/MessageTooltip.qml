import QtQuick
import Torvane.Kit

// The bubble of a tooltip: callout text at medium weight on the control background, a hairline
// border and a soft shadow. Without a maximum width the text stays on one line; with one it
// wraps there and the bubble is only as wide as its widest line. Never dimmed, never pressed,
// not read by assistive technologies (the control it explains carries its own name).
Item {
    id: bubble

    property string text
    // The wrap width, or 0 for one unwrapped line.
    property real maxWidth: 0

    implicitWidth: label.width + 16
    implicitHeight: label.implicitHeight + 8
    enabled: true
    Accessible.ignored: true

    Rectangle {
        // The shadow: black at 18 %, 2 below.
        x: 0
        y: 2
        width: parent.width
        height: parent.height
        radius: Theme.radiusSmall + 2
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: Theme.controlBackground
        border.width: 0.5
        border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.12)
    }
    Text {
        id: label
        x: 8
        y: 4
        text: bubble.text
        textFormat: Text.PlainText
        color: Theme.contrast
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        font.weight: Font.Medium
        wrapMode: bubble.maxWidth > 0 ? Text.WordWrap : Text.NoWrap
        width: bubble.maxWidth > 0
               ? MessageKit.tooltipTextWidth(bubble.text, font, bubble.maxWidth)
               : implicitWidth
    }
}
