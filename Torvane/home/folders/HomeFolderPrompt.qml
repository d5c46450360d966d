import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The alert over the Home that asks a new folder's name, a folder's new name or whether to remove
// a folder, as the prompts' state says. Closing it, by any button or Escape, clears the prompt.
Dialog {
    id: alert

    required property HomeOrganizationPromptsState promptsState

    objectName: "folderPrompt"
    parent: Overlay.overlay
    modal: true
    Overlay.modal: ModalBackdrop {}
    anchors.centerIn: Overlay.overlay
    // Wide enough for the row of buttons, which the removal's question makes wider.
    width: Math.max(300, footerItem.implicitWidth)
    title: alert.promptsState.title
    header: DialogTitle {
        dialog: alert
    }
    closePolicy: Popup.CloseOnEscape
    onOpened: {
        // A fresh question starts from what the model says.
        nameField.text = alert.promptsState.name
        dontAsk.checked = alert.promptsState.dontAsk
        if (alert.promptsState.asksName)
            nameField.forceActiveFocus()
    }
    onClosed: alert.promptsState.alertClosed()

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "folderPromptMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: alert.promptsState.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondary
            font: HomeFonts.font("body", 1)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            id: nameField
            objectName: "folderPromptName"
            Layout.fillWidth: true
            visible: alert.promptsState.asksName
            Accessible.description: alert.promptsState.placeholder
            FieldPlaceholder {
                text: alert.promptsState.placeholder
            }
            Accessible.name: alert.promptsState.placeholder
            onTextChanged: alert.promptsState.name = text
            onAccepted: if (confirm.enabled) confirm.clicked()
            Connections {
                target: alert.promptsState
                function onNameChanged() {
                    if (nameField.text !== alert.promptsState.name)
                        nameField.text = alert.promptsState.name
                }
            }
        }
        Text {
            objectName: "folderPromptNameNote"
            Layout.fillWidth: true
            visible: alert.promptsState.asksName && text !== ""
            text: alert.promptsState.nameNote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: alert.promptsState.nameAccepted ? Theme.secondary : Theme.red
            font: HomeFonts.font("caption", 1)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // A row rather than a button box: the box of Qt Quick Controls 6.4 keeps the place of a
    // hidden button and pushes the others out of the dialog.
    footer: Item {
        id: footerItem
        implicitWidth: footerRow.implicitWidth + 24
        implicitHeight: footerRow.implicitHeight + 24
        RowLayout {
            id: footerRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            CheckBox {
                id: dontAsk
                objectName: "folderPromptDontAsk"
                visible: !alert.promptsState.asksName
                text: alert.promptsState.dontAskText
                // Acted on by its value: a toggle over the accessibility bus sends no
                // toggled().
                contentItem: ControlText {}
                onCheckedChanged: if (alert.visible && checked !== alert.promptsState.dontAsk)
                                      alert.promptsState.dontAsk = checked
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "folderPromptCancel"
                text: "Cancel"
                onClicked: alert.close()
            }
            Button {
                id: confirm
                objectName: "folderPromptConfirm"
                visible: alert.promptsState.asksName
                enabled: alert.promptsState.nameAccepted
                text: alert.promptsState.confirmText
                contentItem: ControlText {}
                onClicked: {
                    if (alert.promptsState.commit())
                        alert.close()
                }
            }
            Button {
                objectName: "folderPromptRemove"
                visible: !alert.promptsState.asksName
                text: alert.promptsState.removeText
                contentItem: ControlText {}
                palette.buttonText: Theme.red
                onClicked: {
                    alert.promptsState.remove()
                    alert.close()
                }
            }
        }
    }
}
