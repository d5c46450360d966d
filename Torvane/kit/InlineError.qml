import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// A failure shown next to what failed: a warning symbol, the error's text (selectable, wrapping
// under itself, never cut off), an optional "Retry" button and the "Share feedback" link, which
// opens the feedback window about this error, naming the place that showed it and the chat of
// the view around it (`feedbackChatID`). The text and the symbol are secondary grey, red in
// developer mode; they grow with `zoom`.
RowLayout {
    id: row

    property string text
    // A type style's size in pixels, multiplied by `zoom`; `fontSize` > 0 replaces both.
    property int style: Theme.caption
    property real zoom: 1
    property real fontSize: 0
    // The place that shows the error ("Module/File.qml") and its line.
    property string fileID
    property int line: 0
    property bool canRetry: false
    // The chat of the view the error shows in; empty for none.
    property string feedbackChatID
    readonly property real pixelSize: fontSize > 0 ? fontSize : style * zoom
    // The error style (secondary grey, red in developer mode); a warning gives its own colour.
    property color tint: Theme.errorText
    property string symbol: "exclamationmark.circle"

    signal retry()
    // Told after the link opened feedback: the error as shown and its source ("File.qml:12").
    signal feedbackRequested(string shown, string source)

    spacing: 5

    SymbolImage {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Math.max(0, (message.lineHeightPx - implicitHeight) / 2)
        name: row.symbol
        pointSize: row.pixelSize
        color: row.tint
        Accessible.ignored: true
    }
    TextEdit {
        id: message
        readonly property real lineHeightPx: fontMetrics.height
        // As wide as the text up to the row's width, so the buttons follow it: its own laid-out
        // width, which at some sizes is wider than the font's advance and would wrap the line.
        Layout.fillWidth: true
        Layout.maximumWidth: Math.ceil(Math.max(implicitWidth, fontMetrics.advanceWidth(row.text))) + 2
        Layout.alignment: Qt.AlignTop
        text: row.text
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: row.tint
        selectionColor: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: row.pixelSize
        Accessible.role: Accessible.StaticText
        Accessible.name: row.text
        FontMetrics {
            id: fontMetrics
            font: message.font
        }
        HoverHandler {
            cursorShape: Qt.IBeamCursor
        }
    }
    LinkButton {
        objectName: "retry"
        visible: row.canRetry
        Layout.alignment: Qt.AlignTop
        text: "Retry"
        color: Theme.accent
        pixelSize: row.pixelSize
        onClicked: row.retry()
    }
    FeedbackLink {
        Layout.alignment: Qt.AlignTop
        shown: row.text
        chatID: row.feedbackChatID
        fileID: row.fileID
        line: row.line
        pixelSize: row.pixelSize
        onClicked: row.feedbackRequested(row.text, MessageKit.feedbackSource(row.fileID, row.line))
    }
    // The rest of the row's width, so the buttons follow the text.
    Item {
        Layout.fillWidth: true
    }
}
