import QtQuick
import Torvane.Kit

// A failure on a setup page: the warning symbol and the error's text, grey (red in developer
// mode), multiline and centred, then on its first line the "Share feedback" link about that text
// (shown while analytics is configured). The symbol and the text read as one text; the link is a
// button of its own.
Row {
    id: row

    property string text
    property real maximumWidth: 540
    // The page that shows the error ("Onboarding/File.qml") and its line, for the report.
    property string fileID
    property int line: 0

    spacing: 6

    Row {
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: row.text
        SymbolImage {
            id: symbol
            y: Math.max(0, (message.lineHeight - height) / 2)
            name: "exclamationmark.triangle"
            pointSize: Theme.callout
            color: Theme.errorText
            Accessible.ignored: true
        }
        Text {
            id: message
            readonly property real lineHeight: metrics.height
            width: Math.min(implicitWidth, row.maximumWidth - symbol.width - row.spacing
                            - (link.visible ? link.width + row.spacing : 0))
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.errorText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            Accessible.ignored: true
            FontMetrics {
                id: metrics
                font: message.font
            }
        }
    }
    FeedbackLink {
        id: link
        // On the first line's baseline.
        y: message.baselineOffset - baselineOffset
        shown: row.text
        fileID: row.fileID
        line: row.line
        label: "Share feedback"
        pixelSize: Theme.callout
    }
}
