import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home.Folders

// The sheet that says what belongs in a folder: its current description to edit, 3 to 10 lines
// tall, with "Cancel" (Escape) and "Save" (Return), 340 wide. "Save" hands the text to the folder
// model, which trims it, keeps 300 characters and removes a blank description.
Dialog {
    id: sheet

    property HomeOrganizationPromptsState promptsState: null

    objectName: "folderDescription"
    modal: true
    Overlay.modal: ModalBackdrop {}
    anchors.centerIn: Overlay.overlay
    width: 340
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onOpened: {
        field.text = promptsState ? promptsState.description : ""
        field.forceActiveFocus()
    }

    function save() {
        if (promptsState)
            promptsState.saveDescription(field.text)
        close()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: sheet.promptsState ? sheet.promptsState.describeTitle : ""
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ScrollView {
            Layout.fillWidth: true
            // From 3 lines up to 10, then the text scrolls.
            readonly property real line: field.font.pixelSize * 1.3
            Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, 3 * line + 16),
                                             10 * line + 16)
            TextArea {
                id: field
                objectName: "folderDescriptionText"
                wrapMode: TextArea.Wrap
                Accessible.description: sheet.promptsState ? sheet.promptsState.describePlaceholder : ""
                FieldPlaceholder {
                    text: sheet.promptsState ? sheet.promptsState.describePlaceholder : ""
                }
                Accessible.name: sheet.promptsState ? sheet.promptsState.describePlaceholder : ""
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier)
                        event.accepted = false
                    else
                        sheet.save()
                }
                Keys.onEnterPressed: sheet.save()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "folderDescriptionCancel"
                Layout.fillWidth: true
                text: "Cancel"
                onClicked: sheet.close()
            }
            Button {
                objectName: "folderDescriptionSave"
                Layout.fillWidth: true
                text: sheet.promptsState ? sheet.promptsState.describeSave : ""
                contentItem: ControlText {}
                highlighted: true
                onClicked: sheet.save()
            }
        }
    }
}
