import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Messages
import Torvane.Chat

// One chat thread: its rows in the transcript list, following the end; an empty thread's note;
// and at its foot the failure line, the interrupted line with its retry, and the reply composer
// (or nothing while the agent's question takes its place). Files dropped anywhere on the thread go
// to the reply. The reply's draft and files, and a message's edit, are kept by the owner.
Item {
    id: root

    property ChatModel chats: null
    property string itemID
    property string chatID
    property real zoom: 1
    // The owner's reply draft and files of this thread.
    property string draft
    property ComposerAttachmentList replyAttachments: null
    // The message being edited, and its text.
    property string editingID
    property string editText
    readonly property alias thread: thread
    readonly property alias list: list

    signal reply()
    signal draftEdited(string text)
    signal editTextEdited(string text)
    signal sendEdit()
    signal cancelEdit()

    // Scrolls the row a message or row id names to the middle.
    function show(entryID) {
        const row = thread.rowFor(entryID)
        if (row !== "")
            scroll.scrollTo(row, 0.5)
    }

    ChatThreadModel {
        id: thread
        chats: root.chats
        itemID: root.itemID
        chatID: root.chatID
        editingID: root.editingID
    }
    ComposerDrop { id: dropSink }
    MessageListScroll {
        id: scroll
        followsBottom: true
    }

    MessageList {
        id: list
        objectName: "threadList"
        anchors.fill: parent
        model: thread
        idRole: "rowId"
        scroll: scroll
        estimatedRowHeight: 100
        animatesArrivals: true

        header: Component {
            Column {
                width: list.width
                Item { width: 1; height: 6 }
                Column {
                    visible: thread.count === 0
                    x: 12 + 18
                    topPadding: 8
                    bottomPadding: 15
                    spacing: 9
                    Text {
                        objectName: "chat-author"
                        text: "Torvane"
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.headline * root.zoom
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Row {
                        visible: thread.isLoading
                        spacing: 6
                        BusyIndicator {
                            running: parent.visible
                            width: 16
                            height: 16
                            Accessible.name: "Loading chat…"
                        }
                        Text {
                            text: thread.emptyText
                            color: Theme.secondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body * root.zoom
                        }
                    }
                    InlineError {
                        objectName: "loadError"
                        visible: thread.loadError !== ""
                        width: list.width - 60
                        text: thread.loadError
                        style: Theme.body
                        zoom: root.zoom
                        fileID: "Torvane/ChatView"
                        line: 104
                    }
                    Text {
                        objectName: "emptyThread"
                        visible: !thread.isLoading && thread.emptyText !== ""
                        text: thread.emptyText
                        color: Theme.secondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body * root.zoom
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        delegate: ChatMessageView {
            chats: root.chats
            chatID: root.chatID
            threadID: root.chatID !== "" ? root.chatID : root.itemID
            zoom: root.zoom
            editingID: root.editingID
            editText: root.editText
            editBlocked: thread.replyBlocked
            onRetry: id => thread.retry(id)
            onEditTextEdited: text => root.editTextEdited(text)
            onSendEdit: if (thread.replyBlocked === "") root.sendEdit()
            onCancelEdit: root.cancelEdit()
            Component.onCompleted: thread.presented(index)
        }

        footer: Component {
            ColumnLayout {
                width: list.width
                spacing: 0
                InlineError {
                    objectName: "chat-failure"
                    visible: !thread.hasQuestion && thread.failure !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 8
                    text: thread.failure
                    zoom: root.zoom
                    fileID: "Torvane/ChatView"
                    line: 153
                }
                InlineError {
                    objectName: "chat-interrupted"
                    visible: !thread.hasQuestion && thread.isInterrupted
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 8
                    text: "Interrupted before it finished."
                    canRetry: true
                    zoom: root.zoom
                    fileID: "Torvane/ChatView"
                    line: 165
                    onRetry: thread.retryInterrupted()
                }
                ChatReplyComposer {
                    id: reply
                    objectName: "replyBox"
                    visible: !thread.hasQuestion
                    Layout.fillWidth: true
                    Layout.margins: 16
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    text: root.draft
                    attachments: root.replyAttachments
                    drop: dropSink
                    blocked: thread.replyBlocked
                    zoom: root.zoom
                    onTextChanged: if (text !== root.draft) root.draftEdited(text)
                    onSend: {
                        scroll.scrollToBottom()
                        root.reply()
                    }
                }
            }
        }
    }

    ComposerDropZone {
        anchors.fill: parent
        drop: dropSink
        enabled: !thread.hasQuestion
        reduceMotion: MotionPreference.reduceMotion
    }

    Component.onCompleted: thread.load()
}
