import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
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
    // Made when first asked for, not with every Home. Typed by the template so that the style's
    // dialog file, with its button box and buttons, is not read with the prompts either.
    readonly property T.Dialog alert: alertSlot.item
    readonly property T.Dialog sheet: sheetSlot.item

    HomeOrganizationPromptsState {
        id: promptsState
        organization: prompts.organization
    }

    function sync() {
        if (promptsState.alertShown && !(alert && alert.visible)) {
            // Named by their files, the alert's and the sheet's types are read when each is
            // first made rather than with the prompts.
            if (!alert)
                alertSlot.setSource("HomeFolderPrompt.qml", {promptsState: promptsState})
            alert.open()
        } else if (!promptsState.alertShown && alert && alert.visible) {
            alert.close()
        }
        if (promptsState.sheetShown && !(sheet && sheet.visible)) {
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
    }
    Loader {
        id: sheetSlot
        Connections {
            target: sheetSlot.item
            function onClosed() { promptsState.sheetClosed() }
        }
    }
}
