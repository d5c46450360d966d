import QtQuick
import QtQuick.Layouts
import Torvane.Kit

// The error row of a share popover or a settings section: a warning symbol and the error text in
// the caption size, secondary grey (red in developer mode), wrapping as it needs, and beside it
// on the first line the "Share feedback" link about that text.
RowLayout {
    id: row

    property string text
    property string chatID
    // The place that shows the error ("Module/File.qml") and its line.
    property string fileID
    property int line: 0
    readonly property color tint: Theme.errorText

    spacing: 6

    RowLayout {
        // As wide as the text up to the row's width, so the link follows it.
        Layout.fillWidth: true
        Layout.maximumWidth: symbol.implicitWidth + 4 + Math.ceil(fontMetrics.advanceWidth(row.text)) + 2
        Layout.alignment: Qt.AlignTop
        spacing: 4
        SymbolImage {
            id: symbol
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Math.max(0, (message.lineHeightPx - implicitHeight) / 2)
            name: "exclamationmark.triangle"
            pointSize: Theme.caption
            color: row.tint
            Accessible.ignored: true
        }
        TextEdit {
            id: message
            objectName: "errorText"
            readonly property real lineHeightPx: fontMetrics.height
            Layout.fillWidth: true
            text: row.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: row.tint
            selectionColor: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            Accessible.role: Accessible.StaticText
            Accessible.name: row.text
            FontMetrics {
                id: fontMetrics
                font: message.font
            }
        }
    }
    FeedbackLink {
        Layout.alignment: Qt.AlignTop
        shown: row.text
        chatID: row.chatID
        fileID: row.fileID
        line: row.line
        pixelSize: Theme.caption
    }
    // The rest of the row's width.
    Item {
        Layout.fillWidth: true
    }
}
