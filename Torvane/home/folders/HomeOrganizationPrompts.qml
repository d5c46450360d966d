import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The folder questions over the Home, attached once to its content: while the folder model holds
// a prompt, the alert that asks a new folder's name, a folder's new name or whether to remove a
// folder, or the sheet that edits a folder's description. Closing either, by any button or
// Escape, clears the prompt.
Item {
    id: prompts

    // The folder model.
    property QtObject organization: null
    property real zoom: 1
    // Made when first asked for, not with every Home.
    readonly property Dialog alert: alertSlot.item
    readonly property Dialog sheet: sheetSlot.item

    HomeOrganizationPromptsState {
        id: promptsState
        organization: prompts.organization
    }

    function sync() {
        if (promptsState.alertShown && !(alert && alert.visible)) {
            alertSlot.active = true
            alert.open()
        } else if (!promptsState.alertShown && alert && alert.visible) {
            alert.close()
        }
        if (promptsState.sheetShown && !(sheet && sheet.visible)) {
            // Named by its file, the sheet's type is read when it is first made rather than with
            // the prompts.
            if (!sheet)
                sheetSlot.setSource("HomeFolderDescriptionSheet.qml",
                                    {parent: Overlay.overlay, promptsState: promptsState})
            sheet.open()
        } else if (!promptsState.sheetShown && sheet && sheet.visible) {
            sheet.close()
        }
    }
    Connections {
        target: promptsState
        function onPromptChanged() { prompts.sync() }
    }
    Component.onCompleted: sync()

    Loader {
        id: alertSlot
        active: false
        sourceComponent: alertComponent
    }
    Component {
        id: alertComponent
        Dialog {
            id: alert
            objectName: "folderPrompt"
            parent: Overlay.overlay
            modal: true
            Overlay.modal: ModalBackdrop {}
            anchors.centerIn: Overlay.overlay
            // Wide enough for the row of buttons, which the removal's question makes wider.
            width: Math.max(300, footerItem.implicitWidth)
            title: promptsState.title
            header: DialogTitle {
                dialog: alert
            }
            closePolicy: Popup.CloseOnEscape
            onOpened: {
                // A fresh question starts from what the model says.
                nameField.text = promptsState.name
                dontAsk.checked = promptsState.dontAsk
                if (promptsState.asksName)
                    nameField.forceActiveFocus()
            }
            onClosed: promptsState.alertClosed()

            contentItem: ColumnLayout {
                spacing: 10
                Text {
                    objectName: "folderPromptMessage"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: promptsState.message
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
                    visible: promptsState.asksName
                    Accessible.description: promptsState.placeholder
                    FieldPlaceholder {
                        text: promptsState.placeholder
                    }
                    Accessible.name: promptsState.placeholder
                    onTextChanged: promptsState.name = text
                    onAccepted: if (confirm.enabled) confirm.clicked()
                    Connections {
                        target: promptsState
                        function onNameChanged() {
                            if (nameField.text !== promptsState.name)
                                nameField.text = promptsState.name
                        }
                    }
                }
                Text {
                    objectName: "folderPromptNameNote"
                    Layout.fillWidth: true
                    visible: promptsState.asksName && text !== ""
                    text: promptsState.nameNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: promptsState.nameAccepted ? Theme.secondary : Theme.red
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
                        visible: !promptsState.asksName
                        text: promptsState.dontAskText
                        // Acted on by its value: a toggle over the accessibility bus sends no
                        // toggled().
                        contentItem: ControlText {}
                        onCheckedChanged: if (alert.visible && checked !== promptsState.dontAsk)
                                              promptsState.dontAsk = checked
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
                        visible: promptsState.asksName
                        enabled: promptsState.nameAccepted
                        text: promptsState.confirmText
                        contentItem: ControlText {}
                        onClicked: {
                            if (promptsState.commit())
                                alert.close()
                        }
                    }
                    Button {
                        objectName: "folderPromptRemove"
                        visible: !promptsState.asksName
                        text: promptsState.removeText
                        contentItem: ControlText {}
                        palette.buttonText: Theme.red
                        onClicked: {
                            promptsState.remove()
                            alert.close()
                        }
                    }
                }
            }
        }
    }

    Loader {
        id: sheetSlot
        Connections {
            target: sheetSlot.item
            function onClosed() { promptsState.sheetClosed() }
        }
    }
}
