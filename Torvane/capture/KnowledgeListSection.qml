import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One list page of the knowledge view: a header with the count, the text for an empty list,
// and a block of selectable text with its caption line for each row.
ColumnLayout {
    id: section
    // {"header", "empty", "rows": [{"id", "text", "caption"}]} (KnowledgeLists).
    property var content: ({header: "", empty: "", rows: []})
    spacing: 10

    Label {
        objectName: "sectionHeader"
        text: section.content.header
        textFormat: Text.PlainText
        font.weight: Font.DemiBold
        Accessible.name: text
    }
    Label {
        objectName: "sectionEmpty"
        visible: section.content.empty !== ""
        text: section.content.empty
        textFormat: Text.PlainText
        opacity: 0.7
        Accessible.name: text
    }
    Repeater {
        model: section.content.rows
        ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            spacing: 4
            TextEdit {
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: modelData.text
                color: palette.text
                Accessible.name: modelData.text
                // Read-only text: Qt gives a text edit made while accessibility is on no role (and so no
                // text) of its own, and screen readers are not to offer to edit it.
                Accessible.role: Accessible.EditableText
                Accessible.readOnly: true
                Accessible.editable: false
                HoverHandler { cursorShape: Qt.IBeamCursor }
            }
            Label {
                Layout.fillWidth: true
                text: modelData.caption
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                opacity: 0.7
                Accessible.name: text
            }
        }
    }
}
