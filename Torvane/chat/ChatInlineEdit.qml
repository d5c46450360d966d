import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Chat

// A sent message rewritten in place: the edited message replaces the one first sent and
// everything below it. The edit's text lives with its owner; Escape and "Cancel" end the edit
// (only "Cancel" counts as the user's action: `cancel(true)`).
// Where the thread cannot take the edit (`blocked`, the reason), sending is held and the reason
// shows, so the text the user wrote is never dropped.
ColumnLayout {
    id: root

    property alias text: composer.text
    property string blocked
    property real zoom: 1
    // The thread's chat model and chat (the item's chat, else the item), for the send's report.
    property ChatModel chats: null
    property string chatID

    signal send()
    signal cancel(bool tracked)

    spacing: 6

    ChatComposer {
        id: composer
        objectName: "editComposer"
        Layout.fillWidth: true
        Layout.topMargin: 2
        placeholder: "Edit your message…"
        actionLabel: "Send edited message"
        controlId: "send_edited_message"
        surface: "chat"
        chats: root.chats
        chatID: root.chatID
        // Held, not locked: the user can go on writing while the thread cannot take it.
        isSending: root.blocked !== ""
        zoom: root.zoom
        onSend: root.send()
        autofocus: true
        Keys.onEscapePressed: root.cancel(false)
    }
    InlineError {
        objectName: "editBlocked"
        visible: root.blocked !== ""
        Layout.fillWidth: true
        text: root.blocked
        zoom: root.zoom
        fileID: "Torvane/ChatInlineEdit"
        line: 41
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: "Replaces everything below."
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: 11 * root.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        LinkButton {
            objectName: "cancelEdit"
            text: "Cancel"
            color: Theme.secondary
            pixelSize: 11 * root.zoom
            onClicked: root.cancel(true)
        }
    }
}
