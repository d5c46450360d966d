import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A failure's text under the rows, with its warning sign; shown only while there is a text.
RowLayout {
    id: line
    property string message
    visible: message !== ""
    spacing: 6
    Label {
        textFormat: Text.PlainText
        text: "\u26a0"
        opacity: 0.7
        Accessible.ignored: true
    }
    Label {
        Layout.fillWidth: true
        text: line.message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        opacity: 0.7
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
