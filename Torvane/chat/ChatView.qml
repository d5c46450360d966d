import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Messages
import Torvane.Chat
import Torvane.Onboarding.Anchors

// One chat thread: its rows in the transcript list, following the end; an empty thread's note;
// and at its foot the failure line, the interrupted line with its retry, and the reply composer,
// or, while the agent asks, its question's card (`questionDelegate`). Files dropped anywhere on
// the thread go to the reply. With the Home's part (`home`, the Home model's `threads`) the thread also shows
// the item's runs, revisions and phone sends, keeps its reply draft, files and edit in the Home,
// reveals and highlights the entry the Home asks for, and reports its opening and closing; without
// it the draft and the edit stay with the thread and the owner sends them (`reply`, `sendEdit`).
// The owner can draw the runs' rows with its own view (`runDelegate`, see ChatMessageView).
Item {
    id: root

    property ChatModel chats: null
    property ChatThreadHome home: null
    property string itemID
    property string chatID
    property real zoom: 1
    // A new value asks the reply box to take the keyboard focus.
    property string replyFocus
    // Draws each run row; without it a run row shows its status line.
    property Component runDelegate: null
    // Draws the agent's question in the footer, in the reply box's place; the item it makes gets
    // the chat's id as `chatID` and the question's record as `request`. A new question makes a
    // new card. Without it the footer shows nothing while the agent asks.
    property Component questionDelegate: null
    // The owner's actions around each message row (see ChatMessageView.actions).
    property Component messageActions: null
    readonly property alias thread: thread
    readonly property alias list: list
    // Where the footer row (failure lines and reply composer) lies in the visible area, in points
    // up from its bottom edge ({lower, upper}), or null while it is not in view.
    readonly property var footerSpan: scroll.footerSpan

    // Without the Home: the owner sends the reply (`thread.draft`) or the edit (`thread.editText`).
    signal reply()
    signal sendEdit()

    // Scrolls the row a message or row id names to the middle.
    function show(entryID) {
        const row = thread.rowFor(entryID)
        if (row !== "")
            scroll.scrollTo(row, 0.5)
    }

    ChatThreadModel {
        id: thread
        chats: root.chats
        home: root.home
        itemID: root.itemID
        chatID: root.chatID
        onReplyRequested: root.reply()
        onEditRequested: root.sendEdit()
        onReveal: rowID => scroll.scrollTo(rowID, 0.5)
        // A new question is brought into view at the foot of the thread.
        onQuestionChanged: if (questionID !== "") scroll.scrollToBottom()
        // The time in front counts while the thread's window is the active one.
        inFront: root.Window.active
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
                    Row {
                        spacing: 8
                        HomeAvatar {
                            objectName: "emptyAvatar"
                            isUser: false
                            alignment: Qt.AlignLeft
                            verticalOffset: 3
                            zoom: root.zoom
                        }
                        Text {
                            objectName: "chat-author"
                            textFormat: Text.PlainText
                            text: "Torvane"
                            color: Theme.foreground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.headline * root.zoom
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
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
                            textFormat: Text.PlainText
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
                        feedbackChatID: root.chatID
                        fileID: "Torvane/ChatView"
                        line: 104
                    }
                    Text {
                        objectName: "emptyThread"
                        textFormat: Text.PlainText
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
            editingID: thread.editingID
            editText: thread.editText
            editBlocked: thread.replyBlocked
            itemSymbol: thread.itemSymbol
            runDelegate: root.runDelegate
            actions: root.messageActions
            feedbackJSON: function() { return thread.feedbackJSON(rowId) }
            // The entry the Home asked for opens its run activity.
            expansionRequest: thread.entryID !== ""
                              && (thread.entryID === navigationId || thread.entryID === rowId)
                              ? thread.expansionRequest : ""
            highlighted: thread.focusID !== ""
                         && (thread.focusID === navigationId || thread.focusID === rowId)
            onRetry: id => thread.retry(id)
            onEditTextEdited: text => thread.editText = text
            onCopy: thread.copyRow(index)
            onStartEdit: (id, text) => thread.startEditing(id, text)
            onSendEdit: if (thread.replyBlocked === "") thread.sendEdit()
            onCancelEdit: tracked => thread.cancelEditing(tracked)
            Component.onCompleted: thread.presented(index)
            // A reply that comes into view, or whose text arrives, ends the user's wait for it.
            onTextChanged: if (text !== "") thread.presented(index)
            // So does a reply written out while it was being written: the stored reply takes the
            // row over with the text it already shows.
            onIsPlaceholderChanged: if (!isPlaceholder) thread.presented(index)
        }

        footer: Component {
            Item {
                width: list.width
                implicitHeight: footerColumn.implicitHeight
                height: implicitHeight
                // The thread's bottom (its reply box with the lines above it) as the walkthrough
                // finds it.
                FirstSuggestionAnchor {
                    target: FirstSuggestionTargets.threadReply()
                }
                ColumnLayout {
                    id: footerColumn
                    width: parent.width
                    spacing: 0
                    InlineError {
                        objectName: "chat-failure"
                        visible: !thread.hasQuestion && thread.failure !== ""
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 8
                        text: thread.failure
                        feedbackChatID: root.chatID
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
                        feedbackChatID: root.chatID
                        canRetry: true
                        zoom: root.zoom
                        fileID: "Torvane/ChatView"
                        line: 165
                        onRetry: thread.retryInterrupted()
                    }
                    // One card a question: a new question's id makes a new one.
                    Repeater {
                        model: thread.hasQuestion && root.questionDelegate !== null
                               ? [thread.questionID] : []
                        delegate: Loader {
                            objectName: "questionSlot"
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            Layout.topMargin: 8
                            Layout.bottomMargin: 8
                            sourceComponent: root.questionDelegate
                            onLoaded: {
                                item.chatID = Qt.binding(() => root.chatID)
                                item.request = Qt.binding(() => thread.question)
                            }
                        }
                    }
                    ChatReplyComposer {
                        id: reply
                        objectName: "replyBox"
                        visible: !thread.hasQuestion
                        Layout.fillWidth: true
                        Layout.margins: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        text: thread.draft
                        attachments: thread.replyAttachments
                        drop: dropSink
                        focusRequest: root.replyFocus
                        blocked: thread.replyBlocked
                        chats: root.chats
                        chatID: root.chatID !== "" ? root.chatID : root.itemID
                        zoom: root.zoom
                        onTextChanged: if (text !== thread.draft) thread.draft = text
                        onSend: {
                            scroll.scrollToBottom()
                            thread.reply()
                        }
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

    Component.onCompleted: {
        thread.load()
        thread.opened()
    }
    Component.onDestruction: thread.closed()
}
