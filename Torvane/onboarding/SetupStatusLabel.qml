import QtQuick
import Torvane.Kit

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
    // Words of the text drawn in bold (our own texts' emphasis); none when empty.
    property string emphasis
    readonly property int emphasisAt: emphasis === "" ? -1 : text.indexOf(emphasis)

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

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
    // The text in runs, side by side with no gap of the row's between them, so the text's own
    // spaces part them: before the emphasis, the emphasis in bold, after it.
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Repeater {
            model: label.emphasisAt < 0
                   ? [{"text": label.text, "bold": false}]
                   : [{"text": label.text.slice(0, label.emphasisAt), "bold": false},
                      {"text": label.emphasis, "bold": true},
                      {"text": label.text.slice(label.emphasisAt + label.emphasis.length),
                       "bold": false}]
            Text {
                required property var modelData
                objectName: "setupStatusRun"
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                visible: modelData.text !== ""
                text: modelData.text
                textFormat: Text.PlainText
                color: label.color
                font.family: Theme.fontFamily
                font.pixelSize: Theme.callout
                font.weight: modelData.bold ? Font.DemiBold : Font.Normal
                Accessible.ignored: true
            }
        }
    }
}
