import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// The question before a thread is deleted: "Delete" deletes it and the question goes once it is
// gone; when it cannot be deleted the question stays with the error beside it. Escape or "Cancel"
// leaves the thread as it was.
Dialog {
    id: confirm

    property HomeWindowState windowState: null
    property real zoom: 1

    objectName: "deleteConfirmation"
    title: "Delete this thread?"
    modal: true
    Overlay.modal: ModalBackdrop {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(420 * zoom, parent ? parent.width - 40 : 420)
    closePolicy: Popup.CloseOnEscape
    onRejected: if (windowState) windowState.dismissDelete()

    function sync() {
        if (windowState && windowState.confirmsDelete) {
            if (!visible)
                open()
        } else if (visible) {
            close()
        }
    }
    onWindowStateChanged: sync()
    // Made while a deletion asks already.
    Component.onCompleted: sync()
    Connections {
        target: confirm.windowState
        function onDeleteChanged() { confirm.sync() }
    }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "What it made goes with it, and its share links stop working. This can\u2019t be undone."
            wrapMode: Text.Wrap
            color: Theme.secondary
            font: HomeFonts.font("body", confirm.zoom)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        InlineError {
            objectName: "deleteError"
            Layout.fillWidth: true
            visible: confirm.windowState !== null && confirm.windowState.deleteError !== ""
            text: confirm.windowState ? confirm.windowState.deleteError : ""
            style: Theme.body
            zoom: confirm.zoom
            fileID: "Torvane/HomeDeleteConfirmation"
            line: 44
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "deleteCancel"
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Accessible.onPressAction: clicked()
        }
        Button {
            objectName: "deleteConfirm"
            text: "Delete"
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            enabled: confirm.windowState !== null && !confirm.windowState.deleteBusy
            palette.buttonText: Theme.red
            Accessible.onPressAction: clicked()
            onClicked: confirm.windowState.confirmDelete()
        }
    }
}
