import QtQuick
import Torvane.Messages

// A failure on a setup page: the warning symbol and the error's text, grey (red in developer
// mode), multiline and centred, readable as one text.
Row {
    id: row

    property string text
    property real maximumWidth: 540

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    SymbolImage {
        id: symbol
        y: Math.max(0, (message.lineHeight - height) / 2)
        name: "exclamationmark.triangle"
        pointSize: Theme.callout
        color: Theme.errorForeground(true)
        Accessible.ignored: true
    }
    Text {
        id: message
        readonly property real lineHeight: metrics.height
        width: Math.min(implicitWidth, row.maximumWidth - symbol.width - row.spacing)
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.errorForeground(true)
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        Accessible.ignored: true
        FontMetrics {
            id: metrics
            font: message.font
        }
    }
}
