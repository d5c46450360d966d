import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Home
import Torvane.Kit
import HomeLogTest

// The log as the Home shows it, on the Home model linked to the stand-in host: its headings and
// cards, the empty state, opening a thread, a card's hover icons, the day arrows and the day
// picker's calendar, and the composer at its foot.
Item {
    id: screen
    width: 720
    height: 560

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    HomeLogView {
        id: view
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: composer.top
        home: Probe.home()
    }
    HomeLogComposer {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        log: view.log
    }

    HomeLogRightNowRow {
        id: rightNow
        width: 500
        y: 300
        log: view.log
        suggestionId: "jit-1"
        title: "Reply to Sam about the venue"
        message: "Sam asked twice whether Thursday still works for everyone on the list"
        property var chosen: []
        onChoose: action => chosen.push(action)
    }
    HomeLogSuggestionStatus {
        id: status
        y: 400
        log: view.log
        itemId: "old"
    }

    TestCase {
        name: "HomeLog"
        when: windowShown

        function find(name, from) {
            return findChild(from || view, name)
        }
        // The shown items of this name, top to bottom.
        function shown(name, from) {
            const found = []
            const visit = item => {
                if (!item.visible)
                    return
                if (item.objectName === name)
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(from || view)
            found.sort((a, b) => a.mapToItem(view, 0, 0).y - b.mapToItem(view, 0, 0).y)
            return found
        }
        function texts(name) {
            return shown(name).map(item => item.text)
        }
        function settle() {
            view.log.refresh()
            wait(0)
        }

        function test_1_empty_log() {
            Probe.showChats([])
            settle()
            tryCompare(view.log, "hasRows", false)
            // The Home's empty state, face, title and detail, read as one text.
            const empty = find("homeLogEmpty")
            verify(empty.visible)
            compare(find("emptyTitle", empty).text, "Nothing yet today")
            verify(find("emptyFace", empty).visible)
            compare(empty.Accessible.name, "Nothing yet today. " + view.log.emptyDetail)
            verify(view.log.emptyDetail !== "")
            tryVerify(() => texts("homeLogHeadingTitle").indexOf("Today") >= 0)
        }

        function test_2_days_and_needs_you() {
            Probe.showChats([
                { id: "old", title: "Book flights", at: Probe.daysAgo(1, 10) },
                { id: "new", title: "Draft the memo", at: Probe.daysAgo(0, 1) },
                { id: "ask", title: "Which venue?", at: Probe.daysAgo(0, 1), waits: true }
            ])
            settle()
            tryVerify(() => view.log.hasRows)
            tryVerify(() => texts("homeLogHeadingTitle").join("|") === "Yesterday|Today|Needs you",
                      5000, texts("homeLogHeadingTitle").join("|"))
            // A log with rows holds no empty state at all.
            compare(find("homeLogEmpty"), null)
            tryVerify(() => texts("homeLogCardTitle").indexOf("Book flights") >= 0)
        }

        function test_2b_picture() {
            const path = Probe.picturePath()
            if (path !== "")
                grabImage(screen).save(path)
        }

        function test_3_pressing_a_card_opens_its_thread() {
            const card = find("homeLogCard-old")
            verify(card)
            mouseClick(card)
            tryCompare(view.home, "selectedID", "old")
            verify(view.home.showsThread)
            view.home.closeThread()
        }

        // The keyboard's ring goes around the card that Tab moved the keyboard to, as large as
        // the card and its margins, and only that card has one made; a click's focus draws none.
        function test_3b_keyboard_ring_follows_the_keyboard() {
            const old = find("homeLogCard-old")
            const fresh = find("homeLogCard-new")
            verify(old && fresh)
            compare(shown("homeLogFocusRing").length, 0)
            for (const card of [old, fresh]) {
                // From elsewhere, as Tab moves it: a card that had the keyboard keeps the reason
                // it got it by.
                composer.forceActiveFocus()
                card.forceActiveFocus(Qt.TabFocusReason)
                tryVerify(() => shown("homeLogFocusRing").length === 1)
                const ring = shown("homeLogFocusRing")[0]
                compare(shown("homeLogFocusRing", card.parent)[0], ring)
                verify(ring.width >= card.width && ring.height > card.height,
                       ring.width + "x" + ring.height + " around " + card.width + "x" + card.height)
                compare(ring.border.color, Theme.accent)
                // The other card has none made, shown or not.
                const other = (card === old ? fresh : old).parent
                tryVerify(() => find("homeLogFocusRing", other) === null)
            }
            old.forceActiveFocus(Qt.MouseFocusReason)
            tryVerify(() => shown("homeLogFocusRing").length === 0)
        }

        function test_4_hover_icons_archive() {
            failOnWarning(/ReferenceError|TypeError/)
            const card = find("homeLogCard-new")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-hide_thread", card.parent).length === 1)
            const archive = shown("homeLogIcon-hide_thread", card.parent)[0]
            compare(archive.text, "Archive thread")
            compare(shown("homeLogIcon-save_for_later", card.parent).length, 1)
            compare(shown("homeLogIcon-more", card.parent).length, 1)
            // A card away from the pointer has no icons made.
            compare(find("homeLogIcon-more", find("homeLogCard-old").parent), null)
            if (Probe.picturePath() !== "")
                grabImage(screen).save(Probe.picturePath().replace(".png", "-hover.png"))
            const before = Probe.received("chat.hide")
            mouseClick(archive)
            tryVerify(() => Probe.received("chat.hide") === before + 1)
        }

        // Tab from a hovered card reaches its icons, and the icon that has the keyboard shows
        // the ring.
        function test_4a_the_keyboard_ring_on_a_hover_icon() {
            const card = find("homeLogCard-new")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-more", card.parent).length === 1)
            const ring = icon => find("homeLogIconFocusRing", icon)
            card.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            const focused = card.Window.activeFocusItem
            verify(String(focused.objectName).startsWith("homeLogIcon-"),
                   "Tab moves to an icon, not to " + focused.objectName)
            verify(ring(focused).visible)
            // An icon without the keyboard makes no ring at all, or keeps it hidden.
            const more = shown("homeLogIcon-more", card.parent)[0]
            if (more !== focused)
                verify(!ring(more) || !ring(more).visible)
            if (Probe.picturePath() !== "")
                grabImage(screen).save(Probe.picturePath().replace(".png", "-icon-focus.png"))
        }

        // An icon under the pointer shows the pointing hand and its tooltip above it, following
        // its text while shown; a disabled one its tooltip under the arrow; between two icons
        // and once the pointer leaves, the arrow and no tooltip.
        function test_4c_the_hand_and_the_tooltip_of_an_icon_under_the_pointer() {
            settle()
            const card = find("homeLogCard-new")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-more", card.parent).length === 1)
            const more = shown("homeLogIcon-more", card.parent)[0]
            const archive = shown("homeLogIcon-hide_thread", card.parent)[0]
            const next = shown("homeLogNextDay").find(arrow => arrow.enabled)
            const previous = shown("homeLogPreviousDay").find(arrow => !arrow.enabled)
            verify(archive && next && previous)
            const left = more.x < archive.x ? more : archive
            const right = left === more ? archive : more
            const gap = left.mapToItem(screen, left.width + (right.x - left.x - left.width) / 2,
                                       left.height / 2)
            const cases = [
                { tag: "More actions", item: more, hand: true, tip: "More actions" },
                { tag: "Archive", item: archive, hand: true, tip: "Archive thread" },
                { tag: "between two icons", at: gap, hand: false },
                { tag: "a day arrow", item: next, hand: true, tip: "Next day" },
                { tag: "a disabled day arrow", item: previous, hand: false, tip: "Previous day" },
            ]
            // One tooltip serves every icon: read through an icon that stays.
            const tip = () => next.ToolTip.toolTip
            for (const c of cases) {
                if (c.item)
                    mouseMove(c.item, c.item.width / 2, c.item.height / 2)
                else
                    mouseMove(screen, c.at.x, c.at.y)
                tryVerify(() => Probe.cursorShape(screen)
                                === (c.hand ? Qt.PointingHandCursor : Qt.ArrowCursor),
                          2000, c.tag + ": cursor " + Probe.cursorShape(screen))
                if (c.tip) {
                    tryVerify(() => tip().visible && tip().parent === c.item, 2000, c.tag)
                    compare(tip().text, c.tip, c.tag)
                } else {
                    tryVerify(() => !tip().visible, 2000, c.tag)
                }
            }
            // A tooltip changed while shown shows the new text; an empty one shows none.
            mouseMove(next, next.width / 2, next.height / 2)
            tryVerify(() => tip().visible && tip().parent === next)
            next.tooltip = "Next day, Friday"
            compare(tip().text, "Next day, Friday")
            next.tooltip = ""
            tryVerify(() => !tip().visible)
            next.tooltip = "Next day"
            tryVerify(() => tip().visible && tip().text === "Next day")
            mouseMove(screen, screen.width - 2, screen.height - 2)
            tryVerify(() => !tip().visible)
            tryVerify(() => Probe.cursorShape(screen) === Qt.ArrowCursor)
        }

        // The menu is made on the first press of "More actions"; choosing "Delete" in it asks
        // the card's question.
        function test_4b_more_actions_menu_deletes_after_asking() {
            failOnWarning(/ReferenceError|TypeError|Binding loop/)
            const card = find("homeLogCard-new")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-more", card.parent).length === 1)
            const row = shown("homeLogIcon-more", card.parent)[0].parent
            verify(!find("homeLogMenu", row), "no menu before the first press")
            mouseClick(shown("homeLogIcon-more", card.parent)[0])
            const menu = find("homeLogMenu", row)
            verify(menu)
            tryVerify(() => menu.opened)
            let deletion = null
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.text && item.text.startsWith("Delete"))
                    deletion = item
            }
            verify(deletion, "the menu offers the deletion")
            // The pointer leaves the card for the menu: the icons, and the menu, stay.
            mouseMove(screen, screen.width - 2, screen.height - 2)
            tryVerify(() => !card.parent.active)
            verify(menu.opened)
            compare(find("homeLogMenu", row), menu)
            deletion.triggered()
            const question = find("homeLogDeleteThread", card.parent.parent)
                || findChild(Overlay.overlay, "homeLogDeleteThread")
            verify(question)
            tryVerify(() => question.opened)
            question.close()
            tryVerify(() => !question.opened)
            // Closed without "Delete", the card asks again: the same question, with its named
            // buttons; "Cancel" closes it.
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-more", card.parent).length === 1)
            mouseClick(shown("homeLogIcon-more", card.parent)[0])
            const again = find("homeLogMenu", shown("homeLogIcon-more", card.parent)[0].parent)
            tryVerify(() => again && again.opened)
            for (let i = 0; i < again.count; ++i) {
                const item = again.itemAt(i)
                if (item.text && item.text.startsWith("Delete"))
                    item.triggered()
            }
            tryVerify(() => question.opened)
            const confirm = findChild(question.footer, "homeLogDeleteConfirm")
            verify(confirm && confirm.enabled, "Delete can be pressed")
            compare(confirm.text, "Delete")
            const cancel = findChild(question.footer, "homeLogDeleteCancel")
            verify(cancel)
            mouseClick(cancel)
            tryVerify(() => !question.opened)
            mouseMove(screen, screen.width - 2, screen.height - 2)
            // With the menu closed and the pointer away, the icons go.
            tryVerify(() => find("homeLogIcon-more", card.parent) === null)
        }

        function test_5_day_arrows() {
            settle()
            const previous = shown("homeLogPreviousDay")[0]
            verify(previous)
            // The first day has no day before it.
            verify(!previous.enabled)
            const next = shown("homeLogNextDay")[0]
            verify(next.enabled)
            // Today, a heading that changed when yesterday's row arrived, steps back but not on.
            verify(shown("homeLogPreviousDay")[1].enabled)
            verify(!shown("homeLogNextDay")[1].enabled)
            const scrolls = []
            const record = (id, anchor) => scrolls.push(id + "@" + anchor)
            view.log.scrollRequested.connect(record)
            next.Accessible.pressAction()
            view.log.scrollRequested.disconnect(record)
            compare(scrolls.length, 1)
            verify(scrolls[0].startsWith("day-"))
            verify(scrolls[0].endsWith("@top"))
        }

        // A heading's day arrow sits on its capsule, as large as the arrow, which lights under the
        // pointer and goes when the pointer leaves. A card's hover icons have no capsule made.
        function test_5c_the_day_arrows_capsule_under_the_pointer() {
            settle()
            const next = shown("homeLogNextDay").find(arrow => arrow.enabled)
            verify(next)
            const capsule = find("homeLogHeadingCapsule", next)
            verify(capsule)
            compare(capsule.width, next.width)
            compare(capsule.height, next.height)
            compare(capsule.opacity, 0)
            mouseMove(next, next.width / 2, next.height / 2)
            tryCompare(capsule, "opacity", 0.1)
            mouseMove(screen, screen.width - 2, screen.height - 2)
            tryCompare(capsule, "opacity", 0)
            const card = find("homeLogCard-new")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-more", card.parent).length === 1)
            compare(find("homeLogHeadingCapsule", card.parent), null)
            mouseMove(screen, screen.width - 2, screen.height - 2)
        }

        // In a narrow log (the log at its least beside an open thread) a day's title gives way,
        // cut with "…", and the day arrows with the picker stay whole inside the heading.
        function test_5b_day_arrows_stay_inside_a_narrow_log() {
            Probe.showChats([
                { id: "older", title: "Plan the offsite", at: Probe.daysAgo(4, 10) },
                { id: "old", title: "Book flights", at: Probe.daysAgo(1, 10) },
                { id: "new", title: "Draft the memo", at: Probe.daysAgo(0, 1) }
            ])
            settle()
            tryVerify(() => shown("homeLogHeadingTitle").length >= 3, 5000,
                      texts("homeLogHeadingTitle").join("|"))
            screen.width = 300
            try {
                // Each heading's title ends before its arrows begin, and its next-day arrow ends
                // inside the log; the first heading that does not is named.
                const misplaced = () => {
                    const titles = shown("homeLogHeadingTitle")
                    const previous = shown("homeLogPreviousDay")
                    const next = shown("homeLogNextDay")
                    if (previous.length !== titles.length || next.length !== titles.length)
                        return "headings without their arrows"
                    for (let i = 0; i < titles.length; ++i) {
                        const titleEnd = titles[i].mapToItem(view, titles[i].width, 0).x
                        const arrowsStart = previous[i].mapToItem(view, 0, 0).x
                        const arrowsEnd = next[i].mapToItem(view, next[i].width, 0).x
                        if (titleEnd > arrowsStart || arrowsEnd > view.width)
                            return titles[i].text + " ends at " + titleEnd + ", its arrows run from "
                                   + arrowsStart + " to " + arrowsEnd + " of " + view.width
                    }
                    return ""
                }
                waitForRendering(view)
                compare(misplaced(), "")
                verify(shown("homeLogHeadingTitle").some(title => title.truncated),
                       "a long day title is cut in 300 points")
            } finally {
                screen.width = 720
            }
        }

        function test_6_day_picker() {
            const picker = shown("homeLogDayPicker")[0]
            verify(picker)
            compare(picker.text, "Log date")
            mouseClick(picker)
            const popup = find("homeLogCalendarPopup", picker)
            tryVerify(() => popup.opened)
            const nextMonth = findChild(popup.contentItem, "homeLogNextMonth")
            verify(!nextMonth.enabled, "no month after the current one")
            const previousMonth = findChild(popup.contentItem, "homeLogPreviousMonth")
            previousMonth.clicked()
            verify(nextMonth.enabled)
            const today = findChild(popup.contentItem, "homeLogToday")
            verify(today.enabled, "the first heading is yesterday")
            today.clicked()
            tryVerify(() => !popup.opened)
        }

        function test_6b_live_suggestion_row() {
            rightNow.chosen = []
            const run = findChild(rightNow, "rightNowRun")
            mouseClick(run)
            compare(rightNow.chosen, ["run"], "the icon runs only its own action")
            findChild(rightNow, "rightNowDismiss").Accessible.pressAction()
            findChild(rightNow, "rightNowRow").Accessible.pressAction()
            compare(rightNow.chosen, ["run", "close", "openThread"])
            // 17 × zoom below it without a gap, 10 × zoom with one.
            const card = findChild(rightNow, "rightNowRow")
            compare(rightNow.implicitHeight, card.implicitHeight + 17)
            rightNow.gap = 10
            compare(rightNow.implicitHeight, card.implicitHeight + 10)
            // Its message is one paragraph of rendered Markdown, on one line.
            rightNow.message = "**Call** Sam about `Thursday`:\n\n- the venue\n- the list"
            const message = findChild(rightNow, "rightNowMessage")
            tryCompare(message, "text", "Call Sam about Thursday: the venue the list")
            compare(message.lineLimit, 1)
            compare(card.Accessible.description, message.text)
        }

        function test_6c_suggestion_status() {
            Probe.suggest("new", "rejected")
            settle()
            verify(!status.visible, "another item's suggestion says nothing here")
            Probe.suggest("old", "rejected")
            settle()
            tryVerify(() => status.visible)
            compare(findChild(status, "suggestionOutcome").text, "Dismissed")
            Probe.suggest("old", "ran")
            settle()
            tryCompare(findChild(status, "suggestionOutcome"), "text", "Accepted")
            Probe.suggest("old", "shown")
            settle()
            tryVerify(() => !status.visible)
        }

        function test_6d_composer_holds_its_line_at_every_zoom() {
            const editor = findChild(composer, "composerEditor")
            // The editor's scroll view, which shows only what fits inside its padding.
            const area = findChild(composer, "composerTextArea")
            for (const zoom of [1, 1.5, 2]) {
                composer.zoom = zoom
                tryVerify(() => area.availableHeight >= editor.contentHeight - 0.5, 2000,
                          "zoom " + zoom + ": " + area.availableHeight + " < " + editor.contentHeight)
                compare(area.height, editor.contentHeight + 20 * zoom, "zoom " + zoom)
            }
            composer.zoom = 1
        }

        function test_7_composer_sends_the_draft() {
            const editor = findChild(composer, "composerEditor")
            verify(editor)
            view.home.draft = "Plan the offsite"
            tryCompare(editor, "text", "Plan the offsite")
            const send = findChild(composer, "composerSendButton")
            tryVerify(() => send.enabled)
            mouseClick(send)
            // The draft went to the Home model, which starts the chat and opens it.
            tryCompare(view.home, "draft", "")
            tryVerify(() => view.home.selectedID.startsWith("chat_"))
            verify(view.home.showsThread)
            compare(editor.text, "")
        }

        // A chat that starts running changes the log, and its card's icons with it: the icons
        // that stay are the same items, the archive icon disabled in place.
        function test_8_a_cards_icons_stay_while_its_chat_runs() {
            failOnWarning(/ReferenceError|TypeError/)
            view.home.closeThread()
            const chats = running => [{ id: "sort", title: "Sort the receipts",
                                        at: Probe.daysAgo(0, 1), running: running }]
            Probe.showChats(chats(false))
            settle()
            tryVerify(() => find("homeLogCard-sort") !== null)
            const card = find("homeLogCard-sort")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => shown("homeLogIcon-hide_thread", card.parent).length === 1)
            const more = shown("homeLogIcon-more", card.parent)[0]
            const archive = shown("homeLogIcon-hide_thread", card.parent)[0]
            const save = shown("homeLogIcon-save_for_later", card.parent)[0]
            verify(archive.enabled)
            const revision = view.log.revision
            Probe.showChats(chats(true))
            settle()
            tryVerify(() => view.log.revision > revision, 5000, "the log changed")
            tryVerify(() => !archive.enabled)
            compare(shown("homeLogIcon-more", card.parent)[0], more)
            compare(shown("homeLogIcon-hide_thread", card.parent)[0], archive)
            compare(shown("homeLogIcon-save_for_later", card.parent)[0], save)
            compare(archive.text, "Archive thread")
        }

        // Only the morning brief's card holds its mark, in place of the symbol; the mark hides
        // while the brief's chat runs.
        function test_9_only_the_morning_briefs_card_holds_its_mark() {
            view.home.closeThread()
            const chats = running => [
                { id: "plain", title: "Sort the receipts", at: Probe.daysAgo(0, 1) },
                { id: "brief", title: "Your morning", at: Probe.daysAgo(0, 2), brief: true,
                  running: running }]
            Probe.showChats(chats(false))
            settle()
            tryVerify(() => find("homeLogCard-brief") !== null && find("homeLogCard-plain") !== null)
            compare(find("homeLogCardBriefMark", find("homeLogCard-plain")), null,
                    "a plain card makes no mark")
            const mark = find("homeLogCardBriefMark", find("homeLogCard-brief"))
            verify(mark)
            verify(mark.visible)
            compare(mark.Accessible.name, "Morning brief")
            compare(mark.width, 15)

            Probe.showChats(chats(true))
            settle()
            tryVerify(() => !find("homeLogCardBriefMark", find("homeLogCard-brief")).visible, 5000,
                      "the running brief shows its running symbol instead")
        }

        // "Back to Home" heads the saved and scheduled lists, whose headings name no day, and
        // takes the log back to all chats; the day headings of that log hold no such button.
        function test_9b_back_to_home_heads_the_saved_and_scheduled_lists_data() {
            return [{tag: "saved", list: "saved"}, {tag: "scheduled", list: "scheduled"}]
        }
        function test_9b_back_to_home_heads_the_saved_and_scheduled_lists(data) {
            view.home.closeThread()
            view.home.showing = "all"
            Probe.showChats([{ id: "plain", title: "Sort the receipts", at: Probe.daysAgo(0, 1) }])
            settle()
            tryVerify(() => texts("homeLogHeadingTitle").indexOf("Today") >= 0)
            compare(find("homeLogBackToHome"), null, "the log of all chats makes none")

            view.home.showing = data.list
            settle()
            tryVerify(() => shown("homeLogBackToHome").length === 1, 5000,
                      "one button, at the list's heading")
            const back = shown("homeLogBackToHome")[0]
            compare(back.text, "Back to Home")
            mouseClick(back)
            tryCompare(view.home, "showing", "all")
            settle()
            tryVerify(() => find("homeLogBackToHome") === null, 5000,
                      "gone with the list's heading")
        }
    }
}
