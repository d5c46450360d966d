import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Home
import Torvane.Kit
import HomeLogTest

// The actions around a thread's messages, on the Home model linked to the stand-in host (which
// refuses to delete chats): when the hover icons show, which icons and menu entries a message
// offers and which of them are enabled, archiving and deleting through them, the inline error of
// a failed deletion, and the inactive form of a suggestion that was dismissed or ran out.
Item {
    id: screen
    width: 720
    height: 560

    readonly property var home: Probe.homeOn(
        '{"chat": {"agent": false, "refuseDelete": "The chat could not be deleted."},'
        + ' "suggestions": {"refuse": {"suggestions.close": "The suggestion could not be closed."}}}')

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // A list row's state: scrolling, and the re-measures asked for.
    QtObject {
        id: cell
        property bool isScrolling: false
        property int resizes: 0
        function willResize() { resizes += 1 }
    }

    Column {
        width: 600
        spacing: 4
        Repeater {
            model: 4
            Text {
                width: 600
                height: 40
                text: ["A reply of the agent", "The first of a group", "Its next message",
                       "A suggestion"][index]
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
            }
        }
    }
    HomeMessageActions {
        id: reply
        y: 0
        width: 600
        height: 40
        home: screen.home
        itemId: "chat-1"
        copyText: "A reply of the agent"
        shareId: "message-2"
        kind: "assistant"
        cell: cell
    }
    HomeMessageActions {
        id: group
        y: 44
        width: 600
        height: 40
        home: screen.home
        itemId: "chat-1"
        continued: true
        editId: "message-3"
        copyText: "The first of a group\n\nIts next message"
        kind: "user"
    }
    HomeMessageActions {
        id: follower
        y: 88
        width: 600
        height: 40
        home: screen.home
        itemId: "chat-1"
        continues: true
    }
    HomeMessageActions {
        id: suggestion
        y: 132
        width: 600
        home: screen.home
        itemId: "sugg-1"
        suggestionRevision: 1
        cell: cell
    }

    TestCase {
        name: "HomeMessageActions"
        when: windowShown

        function showChat() {
            Probe.showChats([{ id: "chat-1", title: "Plan the offsite", at: Probe.daysAgo(0, 1) }])
        }
        function offer(phase, kind) {
            Probe.showSuggestion({ id: "sugg-1", title: "Book the room", phase: phase,
                                   kind: kind || "offer", text: "Book the big room for Thursday.",
                                   canRun: true, close: "record" })
        }
        function shownIcons(item) {
            return item.rules.icons.map(i => i.accessibleName + (i.enabled ? "" : " (off)"))
        }
        function labels(entries) {
            return entries.map(e => e.divider ? "—" : e.label + (e.enabled ? "" : " (off)"))
        }

        function test_1_the_strip_shows_only_on_a_settled_first_message() {
            showChat()
            const cases = [
                { tag: "hovered", hovered: true, continues: false, thinking: false, scrolling: false, shows: true },
                { tag: "not hovered", hovered: false, continues: false, thinking: false, scrolling: false, shows: false },
                { tag: "continues a group", hovered: true, continues: true, thinking: false, scrolling: false, shows: false },
                { tag: "thinking", hovered: true, continues: false, thinking: true, scrolling: false, shows: false },
                { tag: "scrolling", hovered: true, continues: false, thinking: false, scrolling: true, shows: false },
            ]
            for (const c of cases) {
                cell.isScrolling = c.scrolling
                reply.hovered = c.hovered
                reply.continues = c.continues
                reply.isThinking = c.thinking
                compare(reply.stripShown, c.shows, c.tag)
                const strip = findChild(reply, "messageStrip")
                tryCompare(strip, "visible", c.shows, 2000, c.tag)
            }
            cell.isScrolling = false
            reply.continues = false
            reply.isThinking = false
            reply.hovered = false
        }

        function test_2_icons_and_their_enabled_states() {
            reply.hovered = true
            compare(shownIcons(reply), ["More actions", "Share message",
                                        "Send feedback about this message"])
            const more = findChild(reply, "messageIcon-more")
            verify(more.enabled)
            compare(more.text, "More actions")
            reply.sharesChat = true
            compare(shownIcons(reply)[1], "Share chat")
            reply.sharesChat = false
            reply.shareThrough = "message-4"
            compare(shownIcons(reply)[1], "Share messages")
            reply.shareThrough = ""
            // A message without a share id offers no share icon.
            group.hovered = true
            compare(shownIcons(group), ["More actions", "Send feedback about this message"])
            group.hovered = false
            tryCompare(findChild(reply, "messageStrip"), "opacity", 1)
            if (Probe.picturePath() !== "")
                grabImage(screen).save(Probe.picturePath().replace(".png", "-strip.png"))
            reply.hovered = false
        }

        function test_3_menus() {
            compare(labels(reply.rules.menu()),
                    ["Copy message", "Archive thread", "Delete thread…", "—",
                     "Send feedback…", "Share message…"])
            compare(labels(group.rules.menu()),
                    ["Copy messages", "Edit message", "Delete message…", "Archive thread",
                     "Delete thread…", "—", "Send feedback…"])
            reply.isThinking = true
            compare(reply.rules.menu().length, 0, "a thinking message has no menu")
            reply.isThinking = false
        }

        function test_4_archive_from_the_menu_and_press_over_accessibility() {
            const before = Probe.received("chat.hide")
            reply.Accessible.pressAction()
            const menu = findChild(reply, "messageMenu")
            tryVerify(() => menu.opened)
            menu.close()
            reply.choose("hide_thread")
            tryVerify(() => Probe.received("chat.hide") === before + 1)
            showChat()
            // Feedback opens the feedback window about the message.
            const opened = FeedbackRequests.opened
            reply.choose("send_feedback")
            compare(FeedbackRequests.opened, opened + 1)
            // Sharing opens the message's share sheet, whose closing lets its model go.
            reply.choose("share")
            verify(reply.rules.share !== null)
            compare(reply.rules.share.messageID, reply.shareId)
            const sheet = findChild(reply, "messageShareSheet")
            tryVerify(() => sheet.opened)
            mouseClick(findChild(sheet.contentItem, "shareSheetDone"))
            tryVerify(() => reply.rules.share === null)
            tryVerify(() => !sheet.visible)
        }

        function test_5_deleting_asks_first_and_shows_a_refusal() {
            const before = Probe.received("chat.delete")
            // Confirming without a deletion asked for does nothing.
            reply.choose("confirm_delete_thread")
            reply.choose("delete_thread")
            const dialog = findChild(reply, "messageDeleteConfirmation")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Delete this thread?")
            dialog.close()
            tryCompare(reply.rules, "deleting", "")
            compare(Probe.received("chat.delete"), before)
            reply.choose("delete_thread")
            tryVerify(() => dialog.opened)
            mouseClick(findChild(dialog.footer, "confirmDelete"))
            tryVerify(() => Probe.received("chat.delete") === before + 1)
            // The refusal shows in the confirmation, which stays for another try or Cancel.
            tryCompare(reply.rules, "deletionError", "The chat could not be deleted.")
            verify(dialog.opened)
            verify(findChild(dialog, "messageDeleteError").visible)
            verify(!reply.rules.deleteBusy)
            verify(findChild(dialog.footer, "confirmDelete").enabled)
            compare(reply.rules.error, "")
            dialog.close()
            tryCompare(reply.rules, "deleting", "")
            compare(reply.rules.deletionError, "")
            compare(group.rules.deletionTitle, "")
            group.choose("delete_message")
            compare(group.rules.deletionTitle, "Delete this message?")
            findChild(group, "messageDeleteConfirmation").close()
        }

        function test_6_inactive_forms() {
            const cases = [
                { phase: "rejected", inactive: true, line: "Dismissed · Book the room", symbol: "xmark.circle" },
                { phase: "expired", inactive: true, line: "Expired · Book the room", symbol: "clock" },
                { phase: "accepted", inactive: false, outcome: "" },
                { phase: "hidden", inactive: false, outcome: "" },
                { phase: "ran", inactive: false, outcome: "Accepted" },
                { phase: "shown", inactive: false, outcome: "" },
            ]
            for (const c of cases) {
                offer(c.phase)
                compare(suggestion.rules.includesSuggestion, true, c.phase)
                compare(suggestion.inactive, c.inactive, c.phase)
                compare(findChild(suggestion, "inactiveSuggestion").visible, c.inactive, c.phase)
                // The form's parts exist only while it shows (those of a form that went are
                // deleted once the events run), and the row gives it its room.
                tryVerify(() => (findChild(suggestion, "inactiveToggle") !== null) === c.inactive,
                          1000, c.phase)
                // The status line under the regular form, only with something to say.
                const says = () => {
                    const outcome = findChild(suggestion, "suggestionOutcome")
                    return outcome ? outcome.text : ""
                }
                tryVerify(() => says() === (c.inactive ? "" : c.outcome), 1000, c.phase)
                if (!c.inactive)
                    continue
                const toggle = findChild(suggestion, "inactiveToggle")
                verify(toggle.height > 0 && suggestion.implicitHeight >= toggle.height, c.phase)
                compare(findChild(suggestion, "inactiveLine").text, c.line)
                const symbol = findChild(suggestion, "inactiveSymbol")
                compare(symbol.name, c.symbol)
                verify(symbol.found, c.symbol + " is drawn")
                if (c.phase === "rejected") {
                    verify(Qt.colorEqual(symbol.color, Theme.secondary))
                } else {
                    compare(symbol.color.a.toFixed(1), "0.8")
                    verify(Math.abs(symbol.color.r - Theme.orange.r) < 0.01)
                }
                compare(findChild(suggestion, "inactiveToggle").text,
                        "Expand " + c.line.split(" · ")[0].toLowerCase() + " suggestion: Book the room")
            }
            // A suggestion the feed does not hold, or an earlier revision, shows the message.
            offer("rejected")
            suggestion.suggestionRevision = 0
            verify(!suggestion.inactive)
            suggestion.suggestionRevision = 1
            verify(suggestion.inactive)
            Probe.dropSuggestions()
            verify(!suggestion.inactive)
        }

        function test_7_expanding_an_inactive_offer() {
            offer("rejected")
            suggestion.hovered = true
            const expand = findChild(suggestion, "inactiveExpand")
            tryVerify(() => expand.visible)
            compare(expand.text, "Expand suggestion")
            verify(!findChild(suggestion, "inactiveMore").visible)
            verify(!findChild(suggestion, "inactiveRun").visible)
            compare(labels(suggestion.rules.inactiveMenu()), ["Expand suggestion", "Copy message"])
            const resizes = cell.resizes
            const collapsed = suggestion.implicitHeight
            findChild(suggestion, "inactiveToggle").Accessible.pressAction()
            verify(suggestion.rules.isExpanded)
            compare(cell.resizes, resizes + 1, "the list re-measures the row first")
            compare(expand.text, "Collapse suggestion")
            compare(expand.rotation, 180)
            const text = findChild(suggestion, "inactiveText")
            tryVerify(() => text.visible)
            compare(text.markdown, "Book the big room for Thursday.")
            tryVerify(() => suggestion.implicitHeight > collapsed)
            verify(findChild(suggestion, "inactiveMore").visible)
            // Expanding asks the feed for the access of the run's operation point (the browser,
            // whose extension the stand-in host lacks): the run offers to grant it.
            const run = findChild(suggestion, "inactiveRun")
            verify(run.visible)
            tryCompare(run, "text", "Grant access to run suggestion")
            verify(run.enabled)
            compare(labels(suggestion.rules.inactiveMenu()),
                    ["Collapse suggestion", "Grant access to run suggestion", "Copy message"])
            if (Probe.picturePath() !== "")
                grabImage(screen).save(Probe.picturePath().replace(".png", "-inactive.png"))
            // The thread keeps the expansion: a change of label leaves it as it is.
            offer("expired")
            verify(suggestion.rules.isExpanded)
            // A note has no run.
            offer("expired", "note")
            verify(!findChild(suggestion, "inactiveRun").visible)
            mouseClick(expand)
            verify(!suggestion.rules.isExpanded)
            tryVerify(() => !text.visible)
            suggestion.hovered = false
            tryVerify(() => !expand.visible)
        }

        // Under the thread's suggestion message while its access is missing: the feed's access
        // notice, a button named by its words, which does what the suggestion's button offers.
        function test_8_the_access_notice_under_a_shown_suggestion() {
            offer("shown")
            const status = findChild(suggestion, "suggestionStatus")
            tryVerify(() => status.visible)
            verify(suggestion.errorRoom >= status.implicitHeight, "the row makes room for it")
            const notice = findChild(status, "suggestionAccess")
            verify(notice.visible)
            // The run's operation point is the browser, whose extension the stand-in host lacks.
            if (notice.message === "Check access") {
                notice.Accessible.pressAction()
                tryCompare(notice, "message", "Install Chrome extension")
            }
            compare(notice.message, "Install Chrome extension")
            compare(notice.Accessible.name, "Install Chrome extension")
            compare(notice.Accessible.role, Accessible.Button)
            verify(notice.enabled)
            const asked = Probe.received("operationPointAccess.request")
            notice.Accessible.pressAction()
            tryVerify(() => Probe.received("operationPointAccess.request") === asked + 1)
            tryVerify(() => notice.enabled)
            if (Probe.picturePath() !== "")
                grabImage(screen).save(Probe.picturePath().replace(".png", "-access.png"))
            // Another message of the thread, or a suggestion gone, shows no status.
            suggestion.suggestionRevision = 0
            verify(!status.visible)
            suggestion.suggestionRevision = 1
            Probe.dropSuggestions()
            tryVerify(() => !status.visible)
            tryVerify(() => findChild(suggestion, "suggestionAccess") === null, 1000,
                      "the line is gone, not hidden")
        }

        // A dismissal the host refuses: its error shows under the message, which makes room for
        // it.
        function test_9_a_refused_dismissal_shows_its_error_under_the_message() {
            offer("shown")
            tryVerify(() => suggestion.rules.includesSuggestion)
            verify(!suggestion.rules.showsError)
            suggestion.choose("dismiss_suggestion")
            tryVerify(() => suggestion.rules.showsError, 5000)
            const error = findChild(suggestion, "messageError")
            verify(error !== null && error.visible, "the error line shows")
            compare(error.text, "The suggestion could not be closed.")
            // Beside the suggestion's status line, when that shows too.
            tryVerify(() => error.height > 0
                      && suggestion.errorRoom >= suggestion.statusRoom + error.height,
                      1000, "the row makes room for it")
            Probe.dropSuggestions()
        }
    }
}
