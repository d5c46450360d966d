import QtQuick
import Torvane.Chat
import Torvane.Home

// The message box at the foot of the Home log: the chat composer on the Home's new-chat draft
// (its text and its files, both kept by the Home model), which sends the draft as a new chat
// shown in the Home. Files dropped or pasted where `drop` reaches become files of the draft; a
// new `focusRequest` puts the keyboard focus into the box. 16 at the sides and 8 below, not
// zoomed.
Item {
    id: row

    required property HomeLog log
    property string surface: "home_log"
    property ComposerDrop drop: null
    // The Home's latest request to focus the new-chat box, empty when the latest is for another.
    property string focusRequest
    property real zoom: 1
    // The chat model, whose analytics hear of the user's send and paste.
    property ChatModel chats: null
    readonly property alias composer: composer

    implicitHeight: composer.implicitHeight + 8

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
        attachments: row.log.model ? row.log.model.draftAttachments : null
        drop: row.drop
        zoom: row.zoom
        Component.onCompleted: text = row.log.model ? row.log.model.draft : ""
        onTextChanged: if (row.log.model && row.log.model.draft !== text) row.log.model.draft = text
        onSend: row.log.startChat()
    }
    // The draft is the Home model's: a sent chat clears it there.
    Connections {
        target: row.log.model
        function onDraftChanged() {
            if (composer.text !== row.log.model.draft)
                composer.text = row.log.model.draft
        }
    }

    // A request acts once: one pending when the row is made focuses the box at once, as does
    // each new one.
    property string actedRequest: focusRequest
    Component.onCompleted: if (focusRequest !== "") composer.focusEditor()
    onFocusRequestChanged: {
        if (focusRequest !== actedRequest) {
            actedRequest = focusRequest
            if (focusRequest !== "")
                composer.focusEditor()
        }
    }
}
