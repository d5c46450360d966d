import QtQuick
import Torvane.Messages

// One status line of a setup page: an icon of the app's table (or a small spinning indicator)
// before the text, in one colour, readable as one text.
Row {
    id: label

    property string text
    // An icon name of the app's table, or "progress" for the spinning indicator.
    property string symbol
    property color color: Theme.foreground
    // The icon's colour, when it differs from the text's.
    property color symbolColor: color
    // Our own texts may carry bold words (<b>); a text from elsewhere is always plain.
    property bool styled: false

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: styled ? text.replace(/<[^>]*>/g, "") : text

    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        visible: label.symbol !== "" && label.symbol !== "progress"
        name: label.symbol === "progress" ? "" : label.symbol
        pointSize: Theme.callout
        color: label.symbolColor
        Accessible.ignored: true
    }
    // A small spinning arc, in the text's colour.
    Canvas {
        id: spinner
        anchors.verticalCenter: parent.verticalCenter
        visible: label.symbol === "progress"
        width: 13
        height: 13
        Accessible.ignored: true
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.strokeStyle = label.color
            context.lineWidth = 1.8
            context.lineCap = "round"
            context.beginPath()
            context.arc(width / 2, height / 2, width / 2 - 1.5, 0, 1.5 * Math.PI)
            context.stroke()
        }
        RotationAnimator on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        textFormat: label.styled ? Text.StyledText : Text.PlainText
        color: label.color
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        Accessible.ignored: true
    }
}
