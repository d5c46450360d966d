import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import Torvane.Sharing
import SharingTest

// The share popovers, the message sheet and the feedback form as a person and assistive
// technology use them, with a picture of each state.
Item {
    id: root
    width: 900
    height: 760

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Component {
        id: chatPopover
        ChatSharePopover {}
    }
    Component {
        id: artifactPopover
        ArtifactSharePopover {}
    }
    Component {
        id: sheet
        Item {
            property alias sheet: s
            anchors.fill: parent
            MessageShareSheet { id: s }
        }
    }
    Component {
        id: feedbackWindow
        Rectangle {
            property alias content: c
            color: Theme.background
            width: c.implicitWidth
            height: c.implicitHeight
            FeedbackWindow {
                id: c
                anchors.fill: parent
            }
        }
    }

    TestCase {
        name: "Sharing"
        when: windowShown

        // The popover of a new model on a host told `more`.
        function popoverOn(more, message, through) {
            Probe.useHost(more)
            const model = Probe.chatShares(message || "", through || "")
            return createTemporaryObject(chatPopover, root, { model: model, x: 20, y: 20 })
        }
        function shows(item, name) {
            const found = findChild(item, name)
            return found !== null && found.visible
        }
        function save(item, name) {
            if (Probe.picture(name) !== "")
                grabImage(item).save(Probe.picture(name))
        }

        function test_1_a_chats_link_is_made_copied_renewed_and_stopped() {
            const p = popoverOn('"methods": {"chatShares.list": [{"hold": true}]}')
            compare(p.width, 320)
            compare(findChild(p, "shareTitle").text, "Share this chat")
            // Loading: the spinner, nothing to press.
            tryVerify(() => p.model.isWorking)
            verify(!p.enabled, "the whole popover waits for the model")
            verify(!shows(p, "createLink"))
            verify(!shows(p, "stopSharing"))
            save(p, "chat-loading")
            Probe.release('{"result": []}')
            tryVerify(() => shows(p, "createLink"))
            verify(p.enabled)
            const create = findChild(p, "createLink")
            compare(create.Accessible.name, "Create link")
            create.Accessible.pressAction()
            tryVerify(() => shows(p, "copyLink"))
            compare(p.model.linkSection, "link")
            compare(Probe.clipboard(), p.model.linkURL)
            verify(p.model.linkURL.indexOf("#") > 0, "the link carries its key")
            tryCompare(findChild(p, "copyLink").parent.parent, "copied", true)
            compare(findChild(p, "updateLink").Accessible.name, "Update with new messages")
            compare(findChild(p, "stopSharing").text, "Stop sharing")
            compare(findChild(p, "openLink").Accessible.name, "Open in browser")
            compare(Probe.lastEvent("ui_action").controlId, "ChatSharePopover.oncreate")
            save(p, "chat-link")
            findChild(p, "updateLink").Accessible.pressAction()
            tryVerify(() => !p.model.isWorking)
            compare(p.model.shareCount, 1, "the host renews the same link")
            findChild(p, "stopSharing").Accessible.pressAction()
            tryVerify(() => shows(p, "createLink"))
            compare(Probe.received("chatShares.revoke"), 1)
        }

        function test_2_uploading_and_failing() {
            const p = popoverOn('"methods": {"chatShares.create": [{"hold": true}]}', "m2")
            tryVerify(() => shows(p, "createLink"))
            compare(findChild(p, "shareTitle").text, "Share this message")
            findChild(p, "createLink").clicked()
            tryVerify(() => shows(p, "uploadNote"))
            compare(findChild(p, "uploadNote").text, "Uploading this message…")
            save(p, "chat-uploading")
            Probe.release('{"error": "The upload failed."}')
            tryVerify(() => shows(p, "shareError"))
            const error = findChild(p, "shareError")
            compare(findChild(error, "errorText").text, "The upload failed.")
            const feedback = findChild(error, "shareFeedback")
            verify(feedback.visible)
            compare(feedback.Accessible.name, "Share feedback")
            verify(shows(p, "createLink"), "the link section stays as it was")
            save(p, "chat-error")
            const opened = FeedbackRequests.opened
            feedback.Accessible.pressAction()
            compare(FeedbackRequests.opened, opened + 1)
            compare(Probe.lastEvent("error_shown").source, "ChatSharePopover.qml:109")
            compare(Probe.lastEvent("error_shown").chatId, "chat-1")
        }

        function test_3_a_first_failed_load_and_two_links() {
            let p = popoverOn('"methods": {"chatShares.list": [{"respond": {"ok": false, "error": "Sign in again."}}]}')
            tryVerify(() => shows(p, "shareError"))
            verify(!shows(p, "createLink"), "no Create link after a failed first load")
            save(p, "chat-failed-load")
            p.destroy()
            p = popoverOn('"methods": {"chatShares.list": [{"respond": {"result": [' +
                          '{"chatId": "chat-1", "createdAt": "2026-03-01T10:00:00Z", "shareId": "a", "url": "https://share.invalid/a#k1"},' +
                          '{"chatId": "chat-1", "createdAt": "2026-03-01T10:01:00Z", "shareId": "b", "url": "https://share.invalid/b#k2"}]}}]}')
            tryVerify(() => shows(p, "stopSharing"))
            compare(findChild(p, "stopSharing").text, "Stop all 2 links")
            save(p, "chat-two-links")
            // A message alone is never renewed with newer messages.
            const one = popoverOn('', "m2")
            tryVerify(() => shows(one, "createLink"))
            one.model.pressCreate()
            tryVerify(() => shows(one, "copyLink"))
            verify(!shows(one, "updateLink"))
            const range = popoverOn('', "m2", "m3")
            compare(findChild(range, "shareTitle").text, "Share these messages")
            tryVerify(() => shows(range, "createLink"))
            range.model.pressCreate()
            tryVerify(() => shows(range, "updateLink"))
        }

        function test_4_only_web_links_open() {
            const p = popoverOn('"methods": {"chatShares.list": [{"respond": {"result": [' +
                                '{"chatId": "chat-1", "createdAt": "2026-03-01T10:00:00Z", "shareId": "f", "url": "file:///etc/passwd#k"}]}}]}')
            tryVerify(() => shows(p, "openLink"))
            findChild(p, "openLink").Accessible.pressAction()
            tryVerify(() => shows(p, "shareError"))
            compare(findChild(findChild(p, "shareError"), "errorText").text,
                    "This link can’t be opened in the browser.")
        }

        function test_5_the_message_sheet_closes_with_done() {
            Probe.useHost("")
            const holder = createTemporaryObject(sheet, root)
            holder.sheet.model = Probe.chatShares("m2", "m3")
            tryVerify(() => holder.sheet.opened)
            const done = findChild(holder.sheet.contentItem, "shareSheetDone")
            compare(done.Accessible.name, "Done")
            tryVerify(() => shows(holder.sheet.contentItem, "createLink"))
            wait(0)
            save(holder, "sheet")
            let closed = 0
            holder.sheet.closed.connect(() => ++closed)
            keyClick(Qt.Key_Return)
            tryVerify(() => closed === 1)
            compare(Probe.lastEvent("ui_action").controlId, "MessageShareSheet.done")
            compare(Probe.lastEvent("ui_action").surface, "chat")
        }

        function test_6_the_artifact_popover_shares_the_revision_on_screen() {
            Probe.useHost("")
            const model = Probe.artifactShares()
            const three = createTemporaryObject(artifactPopover, root, { model: model, revision: 3, x: 20, y: 20 })
            compare(three.width, 320)
            tryVerify(() => shows(three, "createLink"))
            findChild(three, "createLink").Accessible.pressAction()
            tryVerify(() => shows(three, "copyLink"))
            compare(Probe.clipboard(), three.share.url)
            compare(findChild(three, "stopSharing").text, "Stop sharing")
            // Its layout: 16 of padding, 14 between the header and the link.
            const header = findChild(three, "shareTitle")
            const field = findChild(three, "copyLink").parent.parent
            const headerTop = header.mapToItem(three, 0, 0)
            verify(headerTop.x >= 16 + 30 + 10 - 1)
            compare(field.mapToItem(three, 0, 0).x, 16)
            save(three, "artifact-link")
            const two = createTemporaryObject(artifactPopover, root, { model: model, revision: 2, x: 360, y: 20 })
            tryVerify(() => shows(two, "createLink"), 5000, "revision 2 has no link of its own")
            const twelve = createTemporaryObject(artifactPopover, root, { model: model, revision: 12, x: 20, y: 300 })
            compare(findChild(twelve, "shareTitle").text, "Share r12")
            findChild(three, "stopSharing").Accessible.pressAction()
            tryVerify(() => shows(three, "createLink"))
            compare(Probe.lastEvent("ui_action").controlId, "ArtifactSharePopover.onstop")
        }

        // ---- the feedback window ----------------------------------------------------------------

        function feedback(request) {
            Probe.openFeedback(request)
            const w = createTemporaryObject(feedbackWindow, root, { x: 20, y: 20 })
            tryVerify(() => w.content.form !== null)
            return w
        }

        function test_7_an_error_report_quotes_what_the_user_saw() {
            const w = feedback({ trigger: "error", shown: "The link could not be made." })
            compare(w.width, 440)
            const form = w.content.form
            compare(findChild(w, "feedbackTitle").text, "Did something go wrong?")
            compare(findChild(w, "feedbackShown").text, "The link could not be made.")
            verify(!shows(w, "feedbackOutcome"), "no outcome without a chat")
            const send = findChild(w, "feedbackSend")
            compare(send.Accessible.name, "Send")
            verify(!send.enabled)
            const category = findChild(findChild(w, "feedbackCategory"), "pickerButton")
            compare(category.Accessible.name, "Category")
            compare(category.text, "Report a problem")
            category.Accessible.pressAction()
            const menu = findChild(findChild(w, "feedbackCategory"), "pickerMenu")
            tryVerify(() => menu.opened)
            menu.contentItem.children[1].Accessible.pressAction()
            tryVerify(() => !menu.visible)
            compare(form.category, "idea")
            compare(category.text, "Share an idea")
            compare(Probe.lastEvent("ui_action").controlId, "feedback_category")
            compare(findChild(w, "feedbackTextBox").height, 130)
            save(w, "feedback-error")
            const text = findChild(w, "feedbackText")
            text.forceActiveFocus()
            keyClick(Qt.Key_W)
            tryVerify(() => send.enabled)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryVerify(() => form.sent)
            compare(findChild(w, "feedbackTitle").text, "Thanks for your feedback")
            verify(shows(w, "feedbackDone"))
            verify(!shows(w, "feedbackSend"))
            save(w, "feedback-sent")
            compare(Probe.lastEvent("feedback_submitted").shownText, "The link could not be made.")
            compare(Probe.lastEvent("feedback_submitted").text, "w")
        }

        function test_8_a_chat_report_with_its_transcript() {
            const transcript = Array(60).fill("A long line of the chat's transcript.").join("\n")
            const w = feedback({ trigger: "toolbar", chatID: "chat-1", attachment: "chat", text: transcript })
            compare(findChild(w, "feedbackTitle").text, "Send feedback")
            verify(shows(w, "feedbackOutcome"))
            const include = findChild(w, "includeAttachment")
            compare(include.Accessible.name, "Include this chat")
            const quote = findChild(w, "feedbackAttachment")
            compare(quote.height, 84, "a long quote scrolls inside 84 points")
            verify(findChild(w, "feedbackDisclosure").text.indexOf("this chat") >= 0)
            save(w, "feedback-chat")
            include.Accessible.pressAction()
            tryCompare(quote, "opacity", 0.4)
            verify(findChild(w, "feedbackDisclosure").text.indexOf("this chat") < 0)
            // Yes alone is enough to send.
            const outcome = findChild(w, "feedbackOutcome")
            outcome.picked("succeeded")
            verify(findChild(w, "feedbackSend").enabled)
            // Escape cancels: the form goes unsent.
            const dismissed = Probe.count("feedback_dismissed")
            let closes = 0
            w.content.closeRequested.connect(() => ++closes)
            keyClick(Qt.Key_Escape)
            compare(closes, 1)
            w.content.showing = false
            tryVerify(() => Probe.count("feedback_dismissed") === dismissed + 1)
        }

        function test_9_a_new_request_gets_a_fresh_form_and_the_same_keeps_it() {
            const w = feedback({ trigger: "menu" })
            const first = w.content.form
            first.text = "Half written"
            Probe.openFeedback({ trigger: "slow", shown: "Still connecting: starting" })
            tryVerify(() => w.content.form !== null && w.content.form !== first)
            compare(w.content.form.text, "")
            compare(findChild(w, "feedbackTitle").text, "Taking longer than usual?")
            save(w, "feedback-slow")
        }
    }
}
