import QtQuick
import Torvane.Chat
import Torvane.Home

// The message box at the foot of the Home log: the chat composer on the Home's new-chat draft,
// which sends the draft (and its files) as a new chat shown in the Home. 16 at the sides and 8
// below, not zoomed.
Item {
    id: row

    required property HomeLog log
    property string surface: "home_log"
    property ComposerDrop drop: null
    property real zoom: 1
    // The chat model, whose analytics hear of the user's send and paste.
    property ChatModel chats: null

    implicitHeight: composer.implicitHeight + 8

    ComposerAttachmentList { id: files }

    ChatComposer {
        id: composer
        objectName: "homeLogComposer"
        x: 16
        width: parent.width - 32
        placeholder: "Give Torvane a task\u2026"
        actionLabel: "Send message"
        controlId: "send_message"
        surface: row.surface
        chats: row.chats
        attachments: files
        drop: row.drop
        zoom: row.zoom
        Component.onCompleted: text = row.log.model ? row.log.model.draft : ""
        onTextChanged: if (row.log.model && row.log.model.draft !== text) row.log.model.draft = text
        onSend: row.log.startChat(files)
    }
    // The draft is the Home model's: a sent chat clears it there.
    Connections {
        target: row.log.model
        function onDraftChanged() {
            if (composer.text !== row.log.model.draft)
                composer.text = row.log.model.draft
        }
    }
}
