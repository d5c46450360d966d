import QtQuick
import QtQuick.Controls
import Torvane.Chat
import Torvane.Messages
import Torvane.Runs
import Torvane.Home

// The thread pane's content: the open item's chat thread, which is marked read while the
// window appears active and whose links open by the chat link rule, whose runs show as the Home's
// run view and whose run's question shows as its card in the footer. Switching items builds a
// new thread. With no item open it shows the previewed just-in-time suggestion as the right-now
// card, a new card for each suggestion.
Item {
    id: pane

    property var model: null
    property ChatModel chats: null
    // Which result opens as a browser tab.
    property BrowserModel browser: null
    // The runs, whose questions show at the foot of their thread.
    property ExecutionsModel executions: null
    property real zoom: 1
    property bool appearsActive: true
    // The id of the latest request to focus the reply box.
    property string replyFocusRequest
    // The just-in-time suggestion shown as the right-now card while no item is open; empty for
    // none.
    property string previewID
    // The meeting page, placed by its URL (its module builds on the Home's); empty: none.
    property url meetingViewSource: ""
    // Links inside the pane open through this handler; message text finds it by this name.
    readonly property alias linkRouter: links
    readonly property alias openItem: open
    // The thread's footer row (its reply composer or question) as the list shows it: its span
    // up from the pane's bottom, or null while it is off screen or no thread is open.
    readonly property var footerSpan: thread.item ? thread.item.footerSpan
                                    : preview.item ? preview.item.footerSpan : null
    readonly property alias previewCard: preview.item

    HomeChatToolbarState {
        id: open
        model: pane.model
    }
    HomeReadTracking {
        model: pane.model
        itemID: open.itemID
        appearsActive: pane.appearsActive
    }
    HomeLinkHandler {
        id: links
        model: pane.model
        chatID: open.chatID !== "" ? open.chatID : open.itemID
        onConfirmationRequested: target => {
            confirmation.target = target
            confirmation.open()
        }
    }

    // A request acts once; one pending when the pane is made does not move the focus.
    property string actedRequest: replyFocusRequest
    onReplyFocusRequestChanged: {
        if (replyFocusRequest !== actedRequest) {
            actedRequest = replyFocusRequest
            const box = thread.item ? findChild(thread.item, "replyBox") : null
            if (replyFocusRequest !== "" && box)
                box.focusReply()
        }
    }
    function findChild(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // A new item builds a new thread; a meeting's page comes with the meetings.
    readonly property string threadID: open.isMeeting ? "" : open.itemID
    onThreadIDChanged: {
        thread.sourceComponent = null
        if (threadID !== "")
            thread.sourceComponent = threadComponent
    }
    Loader {
        id: thread
        anchors.fill: parent
        Component.onCompleted: if (pane.threadID !== "") sourceComponent = threadComponent
        Component {
            id: threadComponent
            ChatView {
                objectName: "chatThread"
                chats: pane.chats
                home: pane.model ? pane.model.threads : null
                itemID: open.itemID
                chatID: open.chatID
                zoom: pane.zoom
                runDelegate: runView
                questionDelegate: pane.executions ? questionCard : null
                messageActions: Component {
                    HomeMessageActions {
                        home: pane.model
                        itemId: open.itemID
                    }
                }
            }
        }
    }

    // A meeting's page, one per meeting id: its state starts afresh for another meeting and
    // stays through updates of the same one.
    readonly property string meetingID: open.isMeeting ? open.itemID : ""
    onMeetingIDChanged: loadMeeting()
    function loadMeeting() {
        meetingPage.source = ""
        if (meetingID !== "" && meetingViewSource.toString() !== "")
            meetingPage.setSource(meetingViewSource, {"meetingID": meetingID, "zoom": zoom})
    }
    onMeetingViewSourceChanged: loadMeeting()
    Loader {
        id: meetingPage
        objectName: "meetingPageSlot"
        anchors.fill: parent
        Component.onCompleted: pane.loadMeeting()
        onLoaded: {
            item.zoom = Qt.binding(() => pane.zoom)
            item.meetings = Qt.binding(() => pane.model ? pane.model.meetings : null)
        }
    }

    // Each suggestion gets its own card, so a draft or an engagement never passes to another.
    readonly property string cardID: threadID === "" && !open.isMeeting ? previewID : ""
    onCardIDChanged: {
        preview.sourceComponent = null
        if (cardID !== "")
            preview.sourceComponent = previewComponent
    }
    Loader {
        id: preview
        anchors.fill: parent
        Component.onCompleted: if (pane.cardID !== "") sourceComponent = previewComponent
        Component {
            id: previewComponent
            RightNowPreview {
                objectName: "rightNowPreview"
                model: pane.model
                suggestionID: pane.cardID
                zoom: pane.zoom
            }
        }
    }

    // A run's row of the thread: the run view of that part of the run.
    Component {
        id: runView
        HomeRunView {
            property var row: null
            model: pane.model
            browser: pane.browser
            itemID: open.itemID
            executionID: row ? row.runId : ""
            isLastPart: row ? !row.isWork : true
            after: row ? row.after : ""
            until: row ? row.until : ""
            expansionRequest: row ? row.expansionRequest : ""
            cell: row ? row.cell : null
            zoom: pane.zoom
        }
    }

    // The run's question in the thread's footer, in the reply box's place.
    Component {
        id: questionCard
        Item {
            id: question
            property string chatID
            property var request: ({})
            implicitHeight: card.implicitHeight
            ExecutionInputView {
                id: card
                width: question.width
                executions: pane.executions
                browser: pane.browser
                chatId: question.chatID
                request: question.request
                zoom: pane.zoom
            }
        }
    }

    Dialog {
        id: confirmation
        property string target
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Open this link?"
        standardButtons: Dialog.Open | Dialog.Cancel
        width: Math.min(parent ? parent.width - 40 : 420, 420)
        Label {
            width: parent.width
            text: confirmation.target
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            Accessible.name: text
        }
        onAccepted: links.openConfirmed(target)
    }
}
