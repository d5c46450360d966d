import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// The question a log card asks before its thread is deleted: it stays while the deletion runs
// and, when the thread cannot be deleted, with the error beside its buttons.
Dialog {
    id: dialog
    required property HomeLog log
    required property HomeLogDeletion deletion

    objectName: "homeLogDeleteThread"
    readonly property var texts: log.deletion("thread")
    title: texts.title
    header: DialogTitle {
        dialog: dialog
    }
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    closePolicy: Popup.CloseOnEscape
    onClosed: deletion.cancel()
    contentItem: Column {
        spacing: 10
        Label {
            width: parent.width
            text: dialog.texts.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        InlineError {
            objectName: "homeLogDeleteError"
            width: parent.width
            visible: dialog.deletion.error !== ""
            text: dialog.deletion.error
            style: Theme.body
            fileID: "Torvane/HomeLogDeleteQuestion"
            line: 35
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "homeLogDeleteConfirm"
            text: "Delete"
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            enabled: !dialog.deletion.busy
            palette.buttonText: Theme.red
            onClicked: dialog.deletion.confirm()
        }
        Button {
            objectName: "homeLogDeleteCancel"
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.close()
        }
    }
}
