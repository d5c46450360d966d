import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Torvane.Kit
import Torvane.Chat

// The app's message input, reused wherever the user writes to the agent. Its owner keeps the
// text and the attachment list (none: no files at all) and runs its own send on `send`; the
// composer decides when sending is allowed, refuses files over the size limit, takes Return and
// Ctrl+V of files and images, and shows the attached files as tiles. While the text is empty it
// shows the placeholder, or types out `examples` when there are any. It takes the keyboard focus
// when it is made with `autofocus`, and again each time `focusRequest` becomes a new id.
Rectangle {
    id: root

    property alias text: editor.text
    property string placeholder: ""
    property bool autofocus: false
    property var examples: []
    // The owner's latest request for the focus; empty for none. Only a change counts: the value
    // the composer is made with does not.
    property string focusRequest
    property bool isSending: false
    property bool allowsEmpty: false
    property string actionLabel: "Send message"
    property bool locked: false
    property ComposerAttachmentList attachments: null
    property ComposerDrop drop: null
    property real zoom: 1
    // Where the user's send and paste are reported (see ComposerModel): the chat model whose
    // analytics hear of them (none: the owner reports them), the send's control id, the surface
    // and the chat written into.
    property ChatModel chats: null
    property string controlId: "send_message"
    property string surface: "chat"
    property string chatID
    readonly property bool canSend: state.canSend
    readonly property string refused: state.refused
    readonly property alias editor: editor

    signal send()

    function add(paths) { state.addPaths(paths) }
    function focusEditor() { editor.forceActiveFocus() }

    property bool made: false
    onFocusRequestChanged: if (made && focusRequest !== "") focusEditor()
    Component.onCompleted: {
        made = true
        // From the event loop, once the owner has placed the composer in its window.
        if (autofocus)
            Qt.callLater(focusEditor)
    }

    implicitHeight: column.implicitHeight
    radius: 20 * zoom
    color: Theme.field
    border.color: Theme.separator
    border.width: 1

    ComposerModel {
        id: state
        text: editor.text
        isSending: root.isSending
        allowsEmpty: root.allowsEmpty
        locked: root.locked
        attachments: root.attachments
        drop: root.drop
        chats: root.chats
        controlId: root.controlId
        surface: root.surface
        chatID: root.chatID
        onSendRequested: root.send()
    }

    Column {
        id: column
        width: parent.width

        // The refusal, the tiles and the typed examples are made only while they show, and
        // loaded by their files, so that a composer that shows none of them (the Home's, most of
        // the time) does not compile them.
        Item {
            visible: refusal.active
            width: parent.width
            height: refusal.item ? refusal.item.implicitHeight + 10 : 0

            Loader {
                id: refusal
                x: 14
                y: 10
                width: parent.width - 28
                active: state.refused !== ""
                source: active ? "qrc:/qt/qml/Torvane/Kit/InlineError.qml" : ""
                onLoaded: {
                    item.objectName = "composerRefusal"
                    item.text = Qt.binding(() => state.refused)
                    item.style = Theme.caption
                    item.fileID = "Chat/ChatComposer.qml"
                    item.line = 58
                }
            }
        }

        Loader {
            x: 8 * root.zoom
            width: parent.width - 16 * root.zoom
            active: root.attachments !== null && root.attachments.count > 0
            source: active ? "ComposerAttachmentStrip.qml" : ""
            onLoaded: {
                item.objectName = "composerStrip"
                item.topPadding = Qt.binding(() => 8 * root.zoom)
                item.attachments = Qt.binding(() => root.attachments)
                item.tileSize = Qt.binding(() => 56 * root.zoom)
                item.zoom = Qt.binding(() => root.zoom)
                item.editable = true
            }
        }

        Row {
            id: row
            width: parent.width
            spacing: 4

            Item {
                visible: root.attachments !== null
                width: 36 * root.zoom + 2
                height: Math.max(36 * root.zoom, textArea.height)

                ToolButton {
                    id: addButton
                    objectName: "composerAddButton"
                    x: 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36 * root.zoom
                    height: 36 * root.zoom
                    enabled: !root.locked
                    display: AbstractButton.IconOnly
                    text: "Add files or a screenshot"
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: addMenu.popup(addButton, -4, -(addMenu.height + 6))
                    contentItem: SymbolImage {
                        name: "plus"
                        pointSize: 13 * root.zoom
                        color: addButton.enabled ? Theme.foreground : Theme.tertiary
                    }

                    Menu {
                        id: addMenu
                        objectName: "composerAddMenu"
                        MenuItem {
                            objectName: "composerAddFiles"
                            text: "Add Files\u2026"
                            Accessible.name: text
                            Accessible.onPressAction: triggered()
                            onTriggered: state.chooseFiles()
                        }
                        MenuItem {
                            objectName: "composerTakeScreenshot"
                            text: "Take Screenshot"
                            Accessible.name: text
                            Accessible.onPressAction: triggered()
                            onTriggered: state.takeScreenshot(root.Window.window)
                        }
                    }
                }

                Rectangle {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: parent.height - 20 * root.zoom
                    color: Theme.separator
                }
            }

            ScrollView {
                id: textArea
                objectName: "composerTextArea"
                width: row.width - x - sendBox.width - row.spacing
                leftPadding: (root.attachments !== null ? 4 : 14) * root.zoom
                topPadding: 10 * root.zoom
                bottomPadding: 10 * root.zoom
                // One line high when empty, growing with the text up to six lines, then scrolling.
                height: Math.min(editor.contentHeight, sizing.lineSpacing * 6) + topPadding
                        + bottomPadding
                ScrollBar.vertical.policy: ScrollBar.AlwaysOff
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                // Holds the keyboard for its text box, which screen readers hear as focused: the
                // scroller itself is no control of its own.
                Accessible.ignored: true

                TextArea {
                    id: editor
                    objectName: "composerEditor"
                    readOnly: root.locked
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: 0
                    bottomPadding: 0
                    background: null
                    color: Theme.foreground
                    font.pixelSize: Theme.body * root.zoom
                    Accessible.name: root.placeholder
                    Accessible.readOnly: root.locked

                    Keys.onPressed: (event) => {
                        if (TextTabKeys.press(editor, event.key, event.modifiers)) {
                            event.accepted = true
                        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            if (root.locked) {
                                event.accepted = true
                                return
                            }
                            event.accepted = state.returnPressed(event.modifiers,
                                                                 editor.inputMethodComposing)
                        } else if (event.matches(StandardKey.Paste)) {
                            // Ctrl+V, Shift+Insert or the Paste key: files and images become
                            // attachments; anything else pastes as text.
                            event.accepted = !root.locked && state.pasteClipboard()
                        }
                    }

                    Text {
                        objectName: "composerPlaceholder"
                        textFormat: Text.PlainText
                        visible: editor.text === "" && root.examples.length === 0
                        x: editor.leftPadding
                        text: root.placeholder
                        color: Theme.tertiary
                        font: editor.font
                        Accessible.ignored: true
                    }
                    // Kept while there are examples, so that each time the text is emptied they
                    // start over from the first.
                    Loader {
                        visible: editor.text === ""
                        x: editor.leftPadding
                        width: editor.width - editor.leftPadding - editor.rightPadding
                        active: root.examples.length > 0
                        source: active ? "TypedExamples.qml" : ""
                        onLoaded: {
                            item.objectName = "composerExamples"
                            item.examples = Qt.binding(() => root.examples)
                            item.font = Qt.binding(() => editor.font)
                        }
                    }
                }
            }

            Item {
                id: sendBox
                width: 36 * root.zoom
                height: Math.max(36 * root.zoom, textArea.height)

                RoundButton {
                    id: sendButton
                    objectName: "composerSendButton"
                    anchors.centerIn: parent
                    width: 28 * root.zoom
                    height: 28 * root.zoom
                    enabled: state.canSend
                    text: root.actionLabel
                    display: AbstractButton.IconOnly
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: state.submit()
                    background: Rectangle {
                        radius: width / 2
                        color: sendButton.enabled ? Theme.accent : Theme.control
                    }
                    contentItem: SymbolImage {
                        name: "arrow.up"
                        pointSize: 13 * root.zoom
                        color: Theme.onAccent
                    }
                }
            }
        }
    }

    FontMetrics {
        id: sizing
        font: editor.font
    }
}
