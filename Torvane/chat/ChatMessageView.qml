import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Messages
import Torvane.Chat

// One row of a chat thread: a message of the user or the agent with its author line, the progress
// of the agent's turn, the text (revealed while it is written), the files sent with it, and the
// delivery status of a message the host has not confirmed. A row that continues its group has no
// author line; a one-line event shows as a log line.
Item {
    id: root

    // The row, as the thread's list gives it.
    property string rowId
    property string text
    property bool isUser: false
    property string timeText
    property string title
    property string authorName
    property bool isPlaceholder: false
    property bool isStopped: false
    property bool isInterrupted: false
    property string messageId
    property bool isWork: false
    property bool continues: false
    property bool continued: false
    property var updates: []
    property bool isEarlierWork: false
    property string after
    property string until
    property bool isEcho: false
    property var attachments: []
    property string delivery
    property bool isReplaced: false
    property int index: 0
    // The thread's.
    property ChatModel chats: null
    property string chatID
    property string threadID
    property real zoom: 1
    // The message being edited in this thread, its text and why it cannot be sent ("" when it can).
    property string editingID
    property string editText
    property string editBlocked
    property string expansionRequest
    readonly property bool isRoot: index === 0
    readonly property bool isEditing: messageId !== "" && messageId === editingID

    signal retry(string messageId)
    signal editTextEdited(string text)
    signal sendEdit()
    signal cancelEdit()

    width: parent ? parent.width : 0
    implicitHeight: body.implicitHeight + body.y + (continued ? 5 : 15)

    RowLayout {
        id: body
        x: 18 + 12
        y: isEcho ? 8 : (continues ? 4 : 8)
        width: root.width - 2 * x
        spacing: 8
        // Rows an open edit will replace are dimmed.
        opacity: root.isReplaced ? 0.35 : 1
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
        }

        // The avatar column keeps continued rows in line with the first of their group.
        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20 * root.zoom
            Layout.preferredHeight: root.continues || root.isEcho ? 0 : 20 * root.zoom
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: root.isRoot ? 10 : 9

            RowLayout {
                visible: !root.continues
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "chat-author"
                    visible: !root.isEcho
                    text: root.authorName
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headline * root.zoom
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "timestamp"
                    visible: !root.isPlaceholder
                    text: root.timeText
                    opacity: 0.75
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body * root.zoom
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            ChatProgressView {
                objectName: "progress"
                visible: !root.isEcho && (root.isPlaceholder
                                          || (!root.isUser && root.messageId !== ""
                                              && root.chatID !== ""))
                Layout.fillWidth: true
                chats: root.chats
                chatID: root.isPlaceholder ? root.threadID : root.chatID
                messageID: root.isPlaceholder ? "" : root.messageId
                isStopped: root.isStopped
                isInterrupted: root.isInterrupted && !root.isUser
                isEarlierWork: root.isEarlierWork
                after: root.after
                until: root.until
                updates: root.updates
                expansionRequest: root.expansionRequest
                zoom: root.zoom
            }

            ColumnLayout {
                visible: !root.isEcho && !(root.isPlaceholder && root.text === "")
                Layout.fillWidth: true
                spacing: 0

                Text {
                    objectName: "rowTitle"
                    visible: root.title !== ""
                    Layout.bottomMargin: root.isRoot ? 6 : 0
                    text: root.title
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headline * root.zoom
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                ChatInlineEdit {
                    objectName: "inlineEdit"
                    visible: root.isEditing
                    Layout.fillWidth: true
                    text: root.editText
                    blocked: root.editBlocked
                    zoom: root.zoom
                    onTextChanged: if (text !== root.editText) root.editTextEdited(text)
                    onSend: root.sendEdit()
                    onCancel: root.cancelEdit()
                }
                ChatMessageText {
                    objectName: "messageText"
                    visible: !root.isEditing && !root.isWork
                             && !(root.text === "" && root.attachments.length > 0)
                    Layout.fillWidth: true
                    messageText: root.text
                    isWriting: root.isPlaceholder
                    zoom: root.zoom
                }
                ComposerAttachmentStrip {
                    objectName: "sentFiles"
                    visible: !root.isEditing && root.attachments.length > 0
                    Layout.fillWidth: true
                    topPadding: root.text !== "" ? 4 : 0
                    tileSize: 72 * root.zoom
                    attachments: ComposerAttachmentList {
                        id: files
                    }
                    Component.onCompleted: files.show(root.attachments)
                    Connections {
                        target: root
                        function onAttachmentsChanged() { files.show(root.attachments) }
                    }
                }
                ChatDeliveryStatus {
                    Layout.fillWidth: true
                    delivery: root.delivery
                    zoom: root.zoom
                    onRetry: root.retry(root.messageId)
                }
            }
        }
    }

    Rectangle {
        visible: root.isRoot
        anchors.bottom: parent.bottom
        x: 18
        width: root.width - 36
        height: 1
        color: Theme.separator
    }
}
