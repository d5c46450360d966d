import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One enriched capture: its caption and time, and when opened its dense caption, actions and
// semantic tree. Rows start open.
ColumnLayout {
    id: row
    required property var capture
    property bool isExpanded: true
    spacing: 6

    ItemDelegate {
        objectName: "captureRowLabel"
        Layout.fillWidth: true
        Accessible.name: row.capture.title
        onClicked: row.isExpanded = !row.isExpanded
        contentItem: ColumnLayout {
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: (row.isExpanded ? "\u25be " : "\u25b8 ") + row.capture.title
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                // A title cut short is shown whole under the pointer, as the row's name reads it.
                ToolTip.visible: titlePointer.hovered && truncated
                ToolTip.text: row.capture.title
                ToolTip.delay: 600
                HoverHandler { id: titlePointer }
            }
            Label {
                text: row.capture.time
                textFormat: Text.PlainText
                font.pixelSize: 11
                opacity: 0.7
            }
        }
    }

    ColumnLayout {
        visible: row.isExpanded
        Layout.leftMargin: 20
        Layout.fillWidth: true
        spacing: 10

        RowLayout {
            visible: row.capture.denseCaption !== ""
            Layout.fillWidth: true
            Label {
                text: "Dense caption"
                textFormat: Text.PlainText
                Accessible.name: text
            }
            TextEdit {
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WordWrap
                textFormat: TextEdit.PlainText
                text: row.capture.denseCaption
                color: palette.text
                Accessible.name: "Dense caption"
                // Read-only text: Qt gives a text edit made while accessibility is on no role (and so no
                // text) of its own, and screen readers are not to offer to edit it.
                Accessible.role: Accessible.EditableText
                Accessible.readOnly: true
                Accessible.editable: false
                HoverHandler { cursorShape: Qt.IBeamCursor }
            }
        }

        ColumnLayout {
            visible: row.capture.actions.length > 0
            spacing: 6
            Label {
                text: "Actions"
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                Accessible.name: text
            }
            // The repeated labels sit in a positioner, not straight in the layout: Qt 6.4's
            // layouts keep a deleted repeated item until their own next polish, and a refresh
            // that drops an action deletes its label before that.
            Column {
                spacing: 6
                Repeater {
                    model: row.capture.actions
                    Label {
                        required property string modelData
                        text: modelData
                        textFormat: Text.PlainText
                        Accessible.name: text
                    }
                }
            }
        }

        ColumnLayout {
            visible: row.capture.hasTree
            spacing: 6
            Label {
                objectName: "treeHeading"
                text: row.capture.hasTree ? row.capture.treeHeading : ""
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                Accessible.name: text
            }
            Label {
                visible: row.capture.hasTree && row.capture.treeReason !== ""
                text: row.capture.hasTree ? row.capture.treeReason : ""
                textFormat: Text.PlainText
                opacity: 0.7
                Accessible.name: text
            }
            SemanticTree {
                nodes: row.capture.hasTree ? row.capture.tree : []
            }
        }
    }
}
