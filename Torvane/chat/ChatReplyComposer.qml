import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Chat

// The reply box at the foot of a thread: the shared composer with the thread's draft and files,
// which its owner keeps per thread. Where the thread cannot take a reply (`blocked`, the reason),
// sending is held and the reason shows, so the draft and its files stay as they are.
ColumnLayout {
    id: root

    property alias text: composer.text
    property alias attachments: composer.attachments
    property alias drop: composer.drop
    // The thread's latest request to focus the reply box.
    property alias focusRequest: composer.focusRequest
    property string blocked
    property real zoom: 1
    // The thread's chat model and chat (the item's chat, else the item), for the send's report.
    property ChatModel chats: null
    property string chatID
    readonly property alias composer: composer

    signal send()

    function focusReply() { composer.focusEditor() }

    spacing: 4

    InlineError {
        objectName: "replyBlocked"
        visible: root.blocked !== ""
        Layout.fillWidth: true
        text: root.blocked
        zoom: root.zoom
        fileID: "Torvane/ChatReplyComposer"
        line: 25
    }
    ChatComposer {
        id: composer
        objectName: "replyComposer"
        Layout.fillWidth: true
        placeholder: "Reply in chat…"
        actionLabel: "Send message"
        controlId: "send_message"
        surface: "chat"
        chats: root.chats
        chatID: root.chatID
        // Held, not locked: the user can go on writing while the thread cannot take it.
        isSending: root.blocked !== ""
        zoom: root.zoom
        onSend: if (root.blocked === "") root.send()
    }
}
