import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Chat

// One row of a chat thread: a message of the user or the agent with its author line, the progress
// of the agent's turn, the text (revealed while it is written), the files sent with it, and the
// delivery status of a message the host has not confirmed. A run's row shows the run through the
// view its owner gives (`runDelegate`, made with this row as its `row`), else its status line. A
// row that continues its group has no
// author line; a one-line event shows as a log line. Beside the author line, while the pointer is
// over a row that starts a group and is not still being worked on, the row's actions (copy, and
// edit for a message the user may rewrite) take the timestamp's place. A row the Home asked to
// reveal is highlighted.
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
    property string echoText
    property var attachments: []
    property string delivery
    property bool isReplaced: false
    property string navigationId
    property string editId
    property bool copiesGroup: false
    property string runId
    // Gives what a feedback report about the row carries (its message, revision entry and run
    // record as JSON; empty for nothing); the thread's, called when the report is made.
    property var feedbackJSON: null
    property int suggestionRevision: -1
    property bool isRun: false
    property string copyText
    property string shareId
    property string shareThrough
    property bool sharesChat: false
    property int index: 0
    // The list's state of this row (scrolling hides the actions).
    property var cell: null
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
    // The symbol of the item's mark beside the agent's rows.
    property string itemSymbol
    property bool highlighted: false
    // Draws a run's row; the item it makes gets this row as `row` (run id, `isWork`, `after`,
    // `until`, `expansionRequest`, `zoom`).
    property Component runDelegate: null
    readonly property bool showsRunView: runDelegate !== null && runId !== "" && !isEcho
    // The actions of the thread's owner around the row (the Home's message actions), made with
    // `message` set to this row; they then take the place of the row's own tools.
    property Component actions: null
    readonly property var actionsItem: actionsLoader.item
    readonly property bool rowHovered: hover.hovered
    // The middle of the header line, where the actions show.
    readonly property real headerCentre: body.y + column.y + header.y + header.height / 2
    readonly property bool isRoot: index === 0
    readonly property bool isEditing: messageId !== "" && messageId === editingID
    // Still being worked on: no actions.
    readonly property bool isThinking: isPlaceholder || isWork
    readonly property bool toolsShown: actionsItem ? actionsItem.stripShown
                                                   : hover.hovered && !continues && !isThinking
                                                     && !isEcho
    // The owner's actions show the row in a form of their own (a suggestion no longer active).
    readonly property bool replacedByActions: !!actionsItem && actionsItem.inactive

    signal retry(string messageId)
    signal editTextEdited(string text)
    signal startEdit(string messageId, string text)
    signal sendEdit()
    // `tracked`: the user pressed Cancel rather than Escape.
    signal cancelEdit(bool tracked)
    signal copy()

    width: parent ? parent.width : 0
    implicitHeight: replacedByActions ? actionsItem.implicitHeight
                                      : body.implicitHeight + body.y + (continued ? 5 : 15)
                                        + (actionsItem ? actionsItem.errorRoom : 0)

    Rectangle {
        objectName: "highlight"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        radius: 8
        color: Theme.accent
        opacity: root.highlighted ? 0.12 : 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 500; easing.type: Easing.OutQuad }
        }
    }
    // Holds the row's content, so that the row is hovered over its text and its actions too.
    MessageRowHoverTracking {
        id: hover
        cell: root.cell

        RowLayout {
            id: body
            x: 18 + 12
            y: isEcho ? 8 : (continues ? 4 : 8)
            width: root.width - 2 * x
            spacing: 8
            visible: !root.replacedByActions
            // Rows an open edit will replace are dimmed.
            opacity: root.isReplaced ? 0.35 : 1
            Behavior on opacity {
                enabled: !MotionPreference.reduceMotion
                NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
            }

            // The avatar column keeps continued rows in line with the first of their group: the
            // user's mark beside the user's rows, the item's own mark beside the others.
            Item {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 20 * root.zoom
                Layout.preferredHeight: root.continues ? 0 : 20 * root.zoom
                SymbolImage {
                    objectName: "avatar"
                    anchors.centerIn: parent
                    visible: !root.continues
                    name: root.isUser ? "person.fill" : (root.itemSymbol || "circle.fill")
                    color: Theme.secondary
                    pointSize: 11 * root.zoom
                    Accessible.ignored: true
                }
            }

            ColumnLayout {
                id: column
                Layout.fillWidth: true
                spacing: root.isRoot ? 10 : 9

                RowLayout {
                    id: header
                    visible: !root.continues
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "chat-author"
                        textFormat: Text.PlainText
                        visible: !root.isEcho
                        text: root.authorName
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.headline * root.zoom
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "echoText"
                        textFormat: Text.PlainText
                        visible: root.isEcho
                        text: root.echoText
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body * root.zoom
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    Item {
                        implicitWidth: Math.max(stamp.implicitWidth, tools.implicitWidth)
                        implicitHeight: stamp.implicitHeight
                        Text {
                            id: stamp
                            objectName: "timestamp"
                            textFormat: Text.PlainText
                            anchors.right: parent.right
                            visible: !root.isPlaceholder
                            text: root.timeText
                            // The actions take its place while they show.
                            opacity: root.toolsShown ? 0 : 0.75
                            color: Theme.foreground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body * root.zoom
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Behavior on opacity {
                                enabled: !MotionPreference.reduceMotion
                                NumberAnimation { duration: 180 }
                            }
                        }
                        // Made while it shows: the owner's actions, where given, take its place in
                        // every row, and a long thread makes a row for every message it scrolls by.
                        Loader {
                            id: tools
                            anchors.right: parent.right
                            anchors.verticalCenter: stamp.verticalCenter
                            active: root.toolsShown && !root.actionsItem
                            visible: active
                            sourceComponent: MessageToolbar {
                                objectName: "rowTools"
                                toolbarScale: root.zoom
                                MessageToolbarButton {
                                    objectName: "copyMessage"
                                    systemName: "doc.on.doc"
                                    text: root.copiesGroup && root.continued ? "Copy messages"
                                                                             : "Copy message"
                                    tooltip: text
                                    toolbarScale: root.zoom
                                    onClicked: root.copy()
                                }
                                MessageToolbarButton {
                                    objectName: "editMessage"
                                    visible: root.editId !== "" && !root.isEditing
                                    systemName: "pencil"
                                    text: "Edit message"
                                    tooltip: text
                                    toolbarScale: root.zoom
                                    onClicked: root.startEdit(root.editId, root.text)
                                }
                            }
                        }
                    }
                }

                // Made only for a row that has a turn's progress (never the user's own messages).
                Loader {
                    objectName: "progressSlot"
                    active: !root.isEcho && (root.isPlaceholder
                                             || (!root.isUser && root.messageId !== ""
                                                 && root.chatID !== ""))
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: ChatProgressView {
                        objectName: "progress"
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
                        cell: root.cell
                        zoom: root.zoom
                    }
                }

                ColumnLayout {
                    visible: !root.isEcho && !(root.isPlaceholder && root.text === "")
                             && !(root.showsRunView && root.title === "")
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
                    // Made only while the user edits this message: the edit takes the keyboard
                    // focus as it opens, and a row that merely arrives takes nothing from the reply
                    // box.
                    Loader {
                        objectName: "inlineEditSlot"
                        active: root.isEditing
                        visible: active
                        Layout.fillWidth: true
                        sourceComponent: ChatInlineEdit {
                            objectName: "inlineEdit"
                            text: root.editText
                            blocked: root.editBlocked
                            chats: root.chats
                            chatID: root.threadID
                            zoom: root.zoom
                            onTextChanged: if (text !== root.editText) root.editTextEdited(text)
                            onSend: root.sendEdit()
                            onCancel: tracked => root.cancelEdit(tracked)
                        }
                    }
                    ChatMessageText {
                        objectName: "messageText"
                        visible: !root.isEditing && !root.isWork && !root.showsRunView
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
                        zoom: root.zoom
                        attachments: ComposerAttachmentList {
                            id: files
                        }
                        Component.onCompleted: files.show(root.attachments)
                        Connections {
                            target: root
                            function onAttachmentsChanged() { files.show(root.attachments) }
                        }
                    }
                    // Made once the message failed or went unanswered.
                    Loader {
                        active: root.delivery !== ""
                        visible: active
                        Layout.fillWidth: true
                        sourceComponent: ChatDeliveryStatus {
                            delivery: root.delivery
                            zoom: root.zoom
                            onRetry: root.retry(root.messageId)
                        }
                    }
                }

                Loader {
                    id: runSlot
                    objectName: "runSlot"
                    active: root.showsRunView
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: root.runDelegate
                    onLoaded: item.row = root
                    // The run's view fills the row, whatever its own width would be.
                    Binding {
                        target: runSlot.item
                        property: "width"
                        value: runSlot.width
                        when: runSlot.item !== null
                    }
                }
            }
        }

        Loader {
            id: actionsLoader
            anchors.fill: parent
            active: root.actions !== null && !root.isEcho
            sourceComponent: root.actions
            onLoaded: item.message = root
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
