import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing

// The share sheet of one message (or of a range of messages): the share popover's content, then
// "Done", which closes it (Return presses it). A modal dialog over its window, open while it has
// a model; `closed` tells its holder to let the model go.
Dialog {
    id: sheet

    property ChatShareModel model: null

    objectName: "messageShareSheet"
    modal: true
    Overlay.modal: ModalBackdrop {}
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onModelChanged: model ? open() : close()
    background: Rectangle {
        color: Theme.background
        radius: Theme.radiusCard
        border.width: 0.5
        border.color: Theme.separator
    }
    contentItem: ColumnLayout {
        spacing: 0
        Loader {
            active: sheet.model !== null
            sourceComponent: ChatSharePopover {
                model: sheet.model
            }
        }
        Button {
            id: done
            objectName: "shareSheetDone"
            Layout.alignment: Qt.AlignRight
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            text: "Done"
            highlighted: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: {
                if (sheet.model) {
                    ShareActions.act("MessageShareSheet.done", "chat", {chatId: sheet.model.chatID})
                }
                sheet.close()
            }
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: done.clicked()
    }
}
