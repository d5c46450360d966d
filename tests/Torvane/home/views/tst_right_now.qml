import QtQuick
import QtTest
import Torvane.Messages
import Torvane.Chat
import Torvane.Home
import HomeTest

// The right-now card in the Home's chat pane, as the window places it, driven by a person: the
// watcher's right-now list and its acceptances are the test's own (Probe), the Home model and the
// chats are the real ones on the stand-in host.
Item {
    id: top
    width: 700
    height: 600

    Component {
        id: paneComponent
        Item {
            anchors.fill: parent
            property alias pane: pane
            property alias windowState: windowState
            HomeWindowState {
                id: windowState
                model: Probe.home
            }
            HomeChatPane {
                id: pane
                anchors.fill: parent
                model: Probe.home
                chats: Probe.chats
                previewID: windowState.previewedID
            }
        }
    }

    TestCase {
        name: "RightNowPreview"
        when: windowShown

        property var root: null

        function init() {
            Probe.restart([])
            Probe.listRightNow(["j1", "j2"])
            root = createTemporaryObject(paneComponent, top)
            Probe.preview("j1")
            tryVerify(() => root.pane.previewCard !== null)
        }
        function card() { return root.pane.previewCard }
        function child(name) { return findChild(card(), name) }
        function press(name) {
            const control = child(name)
            verify(control, name)
            mouseClick(control)
        }
        function type(text) {
            const editor = findChild(child("rightNowComposer"), "composerEditor")
            editor.forceActiveFocus()
            editor.text = text
        }
        function sendButton() { return findChild(child("rightNowComposer"), "composerSendButton") }
        function actions(name) {
            return Probe.events(name).map(text => JSON.parse(text))
        }

        function test_theCardShowsTheSuggestionAndNamesEveryControl() {
            compare(root.windowState.showsChat, true)
            compare(child("rightNowTitle").text, "Reply to j1")
            verify(child("rightNowMessage").markdown.indexOf("the question") >= 0)
            compare(child("rightNowError").visible, false)
            const icons = [["rightNowSave", "bookmark", "Save for later", "Save for later"],
                           ["rightNowRun", "checkmark", "Run suggestion", "Run suggestion"],
                           ["rightNowDismiss", "xmark", "Dismiss", "Dismiss suggestion"]]
            let x = -1
            for (const [name, symbol, tooltip, label] of icons) {
                const icon = child(name)
                compare(icon.symbol, symbol)
                compare(icon.tooltip, tooltip)
                compare(icon.Accessible.name, label)
                compare(icon.Accessible.role, Accessible.Button)
                verify(icon.enabled)
                verify(icon.mapToItem(card(), 0, 0).x > x, "in order")
                x = icon.mapToItem(card(), 0, 0).x
            }
            const composer = child("rightNowComposer")
            compare(composer.placeholder, "Reply in chat\u2026")
            compare(composer.surface, "right_now")
            compare(composer.controlId, "send_message")
            compare(sendButton().Accessible.name, "Send message")
            verify(composer.attachments !== null, "takes files")
            verify(child("rightNowDropZone"))
        }

        function test_aBlankDraftDoesNothing() {
            type("  \n \t")
            verify(!sendButton().enabled)
            card().cardState.send()
            keyClick(Qt.Key_Return)
            compare(Probe.accepted(), [])
            compare(card().cardState.engaging, false)
        }

        function test_aReplyEngagesThenGoesToTheNewChat() {
            type("  Hello there \n")
            mouseClick(sendButton())
            compare(Probe.accepted(), ["j1"])
            // While it engages, nothing else starts one.
            compare(card().cardState.engaging, true)
            verify(!child("rightNowIcons").enabled)
            verify(child("rightNowComposer").isSending)
            press("rightNowSave")
            card().cardState.run()
            card().cardState.send()
            compare(Probe.accepted(), ["j1"])

            Probe.acceptAs("c1")
            // The pane shows the new chat in the card's place, and the reply goes to it.
            tryVerify(() => root.pane.previewCard === null)
            compare(Probe.selectedID(), "c1")
            compare(Probe.previewing(), "")
            compare(Probe.listedRightNow(), 1)
            tryVerify(() => Probe.requests("chat.send").length === 1)
            const sent = JSON.parse(Probe.requests("chat.send")[0])
            compare(sent.chatId, "c1")
            compare(sent.text, "Hello there")
            // The composer's own action, which now carries the chat.
            tryVerify(() => actions("ui_action_completed").some(
                          p => p.controlId === "send_message" && p.chatId === "c1"))
            compare(actions("ui_action").filter(p => p.controlId === "send_message")[0].surface,
                    "right_now")
        }

        function test_filesAloneAreAReply() {
            const path = Probe.makeFile("notes.txt")
            child("rightNowComposer").add([path])
            compare(card().cardState.attachments.count, 1)
            verify(sendButton().enabled)
            mouseClick(sendButton())
            compare(Probe.accepted(), ["j1"])
            Probe.acceptAs("c1")
            tryVerify(() => Probe.requests("chat.send").length === 1)
            const sent = JSON.parse(Probe.requests("chat.send")[0])
            compare(sent.chatId, "c1")
            verify(sent.text.indexOf("notes.txt") >= 0, sent.text)
        }

        function test_aFailedEngagementShowsTheErrorAndKeepsTheDraft_data() {
            return [{tag: "no text of its own", text: "",
                     shown: "This suggestion is no longer available."},
                    {tag: "the acceptance's text", text: "Someone else took it.",
                     shown: "Someone else took it."}]
        }
        function test_aFailedEngagementShowsTheErrorAndKeepsTheDraft(data) {
            type("Keep me")
            mouseClick(sendButton())
            Probe.refuse(data.text)
            compare(card().cardState.engaging, false)
            const error = child("rightNowError")
            verify(error.visible)
            compare(error.text, data.shown)
            // Between the message and the composer.
            tryVerify(() => error.y > child("rightNowScroll").y
                      && error.y + error.height <= child("rightNowComposer").y)
            compare(findChild(child("rightNowComposer"), "composerEditor").text, "Keep me")
            compare(Probe.previewing(), "j1")
            verify(child("rightNowIcons").enabled)
            // Trying again clears the error.
            mouseClick(sendButton())
            compare(Probe.accepted(), ["j1", "j1"])
            verify(!error.visible)
        }

        function test_dismissClosesWhileStillPreviewedThenStopsPreviewing() {
            press("rightNowDismiss")
            compare(Probe.accepted(), [], "never engaged")
            compare(Probe.acted(), ["j1 close previewing j1"])
            compare(Probe.previewing(), "")
            compare(Probe.listedRightNow(), 1)
            tryVerify(() => root.pane.previewCard === null)
            compare(root.windowState.showsChat, false)
        }

        function test_saveNeverUnsaves_data() {
            return [{tag: "not saved yet", saved: false}, {tag: "already saved", saved: true}]
        }
        function test_saveNeverUnsaves(data) {
            if (data.saved) {
                Probe.addChat("c0")
                Probe.save("c0")
                verify(Probe.isSaved("c0"))
            }
            press("rightNowSave")
            compare(Probe.accepted(), ["j1"])
            Probe.acceptAs("c0")
            tryVerify(() => root.pane.previewCard === null)
            verify(Probe.isSaved("c0"))
        }

        function test_runPreparesAccessThenRunsTheAcceptedSuggestion() {
            press("rightNowRun")
            compare(Probe.accepted(), ["j1"])
            Probe.acceptAs("c1")
            tryVerify(() => Probe.requests("operationPointAccess.snapshot").length === 1)
            // Then the run of the suggestion the host made, with no instructions.
            tryVerify(() => Probe.requests("executions.execute").length === 1)
            const run = JSON.parse(Probe.requests("executions.execute")[0])
            compare(run.chatId, "c1")
            verify(run.instructions === undefined || run.instructions === null)
            tryVerify(() => card() === null)
            tryVerify(() => actions("ui_action_completed").some(
                          p => p.controlId === "RightNowPreview.run"))
        }

        function test_eachIconIsItsOwnUserAction_data() {
            return [{tag: "save", icon: "rightNowSave", engages: true},
                    {tag: "run", icon: "rightNowRun", engages: true},
                    {tag: "dismiss", icon: "rightNowDismiss", engages: false}]
        }
        function test_eachIconIsItsOwnUserAction(data) {
            press(data.icon)
            const started = actions("ui_action").filter(
                p => p.controlId === "RightNowPreview." + data.tag)
            compare(started.length, 1)
            compare(started[0].surface, "right_now")
            compare(started[0].objectId, "j1")
            if (!data.engages)
                return
            // It completes only once the engagement and its act have ended, with the chat.
            verify(!actions("ui_action_completed").some(
                       p => p.controlId === "RightNowPreview." + data.tag))
            Probe.acceptAs("c1")
            tryVerify(() => actions("ui_action_completed").some(
                          p => p.controlId === "RightNowPreview." + data.tag
                               && p.chatId === "c1"))
        }

        function test_theIconsPressOverTheAccessibilityBus() {
            // What an assistive program calls: the control's press action.
            child("rightNowSave").Accessible.pressAction()
            compare(Probe.accepted(), ["j1"])
            Probe.refuse("")
            child("rightNowDismiss").Accessible.pressAction()
            compare(Probe.acted(), ["j1 close previewing j1"])
        }

        function test_anEngagementGoesOnAfterTheCardIsGone() {
            type("Still send this")
            mouseClick(sendButton())
            // Another suggestion takes the pane: a new card, with an empty draft.
            Probe.preview("j2")
            tryVerify(() => card() !== null && card().suggestionID === "j2")
            compare(findChild(child("rightNowComposer"), "composerEditor").text, "")
            compare(card().cardState.engaging, false)
            Probe.acceptAs("c1")
            tryVerify(() => Probe.requests("chat.send").length === 1)
            compare(JSON.parse(Probe.requests("chat.send")[0]).text, "Still send this")
        }
    }
}
