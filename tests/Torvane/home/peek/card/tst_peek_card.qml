import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Messages
import Torvane.Home
import Torvane.Home.Peek
import HomePeekCardTest

// The peek's card as the peek panel shows it, on the Home model linked to the stand-in host: the
// Home log's outline behind it, the right-now row above the composer, the composer's peek mode
// with its close and open buttons, and the sizes it reports to the peek.
Item {
    id: screen
    width: 500
    height: 420

    HomePeekCard {
        id: card
        anchors.fill: parent
        peek: Probe.peek()
        collapseTimers: Probe.timers()
    }
    // A card of a peek that has no Home model.
    HomePeekCard {
        id: bare
        width: 500
        height: 120
        opacity: 0
        peek: Probe.barePeek()
    }
    // The outline at the Home's width, where every bar has room.
    HomePeekLogPlaceholder {
        id: outline
        width: 1280
        height: 900
        opacity: 0
    }

    SignalSpy {
        id: sent
        target: card.log
        signalName: "sentFromPeek"
    }

    TestCase {
        name: "HomePeekCard"
        when: windowShown

        function suggestion(id) {
            return { id: id, title: "Reply to " + id, message: "About the venue for " + id }
        }
        // The right-now rows on the card now, leaving ones included.
        function slots() {
            const rows = card.rightNow.rows
            const out = []
            for (let i = 0; i < rows.count; ++i)
                out.push(rows.get(i).suggestionID + (rows.get(i).leaving ? " leaving" : ""))
            return out
        }
        function settledSlots() {
            tryVerify(() => slots().every(s => !s.endsWith("leaving")), 3000, slots().join())
            return slots()
        }

        function init() {
            Probe.listRightNow([])
            Probe.setLoading(false)
            Probe.setLocksDraft(false)
            Probe.openPeek()
            tryVerify(() => card.peek.isPeeking)
            settledSlots()
        }
        function cleanup() {
            Probe.listRightNow([])
            Probe.closePeek()
        }

        function test_outline_rows_data() {
            const first = [240, 360, 180, 420, 300]
            const second = [120, 200, 80, 260]
            const rows = []
            for (let i = 0; i < 12; ++i)
                rows.push({ tag: "row " + i, index: i, first: first[i % 5], second: second[i % 4],
                            third: i % 3 === 1 })
            return rows
        }
        function test_outline_rows(data) {
            const row = findChild(outline, "peekPlaceholderRow" + data.index)
            const bars = ["firstBar", "secondBar", "thirdBar"].map(name => findChild(row, name))
            // The text block: the row inside the log's sides, less the short bar's column, the
            // spacing and the block's own 12 at either side.
            const block = 1280 - 2 * 32 - 57 - 20 - 24
            compare(bars[0].width, block - data.first)
            compare(bars[1].width, block - data.second)
            compare(bars[2].visible, data.third)
            compare(bars[0].color.a, 0.08, "first bar")
            compare(bars[1].color.a, 0.05, "second bar")
            compare(row.height, (data.third ? 52 : 32) + 17)
        }

        function test_outline_stands_on_the_bottom_edge() {
            const last = findChild(outline, "peekPlaceholderRow11")
            const bottom = () => last.mapToItem(outline, 0, last.height).y
            compare(bottom(), outline.height)
            compare(outline.heading.height, 12 + 28 + 14)
            // At zoom 2 the paddings and the heading double; short of room, the top rows are cut
            // off, never the bottom ones.
            outline.zoom = 2
            compare(outline.heading.height, 24 + 56 + 28)
            compare(findChild(outline, "peekPlaceholderRow0").height, 32 + 34)
            outline.height = 300
            // The stack lays its rows out before the next frame.
            tryCompare(outline.rowStack, "height", 8 * (32 + 34) + 4 * (52 + 34))
            compare(bottom(), 300)
            verify(findChild(outline, "peekPlaceholderRow0").mapToItem(outline, 0, 0).y < 0)
            outline.zoom = 1
            outline.height = 900
        }

        function test_outline_shows_only_while_growing() {
            tryCompare(card.placeholder, "opacity", 0)
            Probe.closePeek()
            tryCompare(card.placeholder, "opacity", 1)
        }

        Component {
            id: cardMaker
            HomePeekCard {
                width: 500
                height: 120
                opacity: 0
            }
        }
        function test_a_new_card_leaves_the_homes_navigation_to_the_home_window() {
            // A request for the Home window's log to show an item stays pending there: the
            // card's own log neither lists the Home nor takes the request.
            Probe.requestNavigation("chat-1")
            verify(Probe.navigationPending())
            const made = createTemporaryObject(cardMaker, screen, { peek: Probe.peek() })
            verify(made && made.composer)
            wait(0)
            verify(Probe.navigationPending())
            compare(made.log.entries.rowCount(), 0)
        }

        function test_without_a_model_the_card_is_only_the_outline() {
            compare(bare.composer, null)
            compare(bare.rightNow, null)
            verify(bare.placeholder)
        }

        function test_composer_row_in_the_peek() {
            const composer = card.composer
            const close = findChild(composer, "peekClose")
            const open = findChild(composer, "peekOpen")
            const field = findChild(composer, "homeLogComposer")
            verify(close && open && field)
            compare(close.Accessible.name, "Close")
            compare(open.Accessible.name, "Open Torvane")
            // In one row: close, the field, open, all 8 in from the card's edges.
            const left = item => item.mapToItem(card, 0, 0).x
            compare(left(close), 8)
            verify(left(close) + close.width <= left(field))
            verify(left(field) + field.width <= left(open))
            compare(left(open) + open.width, card.width - 8)
            // Both buttons sit on the field's middle.
            const middle = item => item.mapToItem(card, 0, item.height / 2).y
            fuzzyCompare(middle(close), middle(field), 0.5)
            fuzzyCompare(middle(open), middle(field), 0.5)
            verify(findChild(composer, "peekDragArea"))
            // The corners run around the field while the peek floats, from the moment it opens.
            const backdrop = findChild(card, "peekBackdrop")
            compare(backdrop.radius, card.peek.cornerRadius)
            // The peek sizes its panel from the composer row.
            compare(card.peek.composerHeight, composer.implicitHeight)
            compare(composer.implicitHeight, field.implicitHeight + 16)
        }

        function test_close_button() {
            const close = findChild(card.composer, "peekClose")
            const field = findChild(card.composer, "homeLogComposer")
            Probe.setLocksDraft(true)
            verify(!close.enabled)
            // The walkthrough's draft stays as it is.
            verify(field.locked)
            mouseClick(close)
            verify(card.peek.isPeeking)
            compare(Probe.actions("HomePeek.close"), 0)
            Probe.setLocksDraft(false)
            verify(close.enabled)
            verify(!field.locked)
            mouseClick(close)
            tryVerify(() => !card.peek.isPeeking)
            compare(Probe.actions("HomePeek.close"), 1)
        }

        function test_open_button_grows_the_peek_into_the_home() {
            Probe.listRightNow([suggestion("a")])
            compare(settledSlots(), ["a"])
            mouseClick(findChild(card.composer, "peekOpen"))
            compare(Probe.actions("HomePeek.expand"), 1)
            // Growing: the peek is no longer peeking, so the row goes, the outline fades in and
            // the corners square off.
            verify(!card.peek.isPeeking)
            const backdrop = findChild(card, "peekBackdrop")
            verify(backdrop.radius > 0)
            compare(settledSlots(), [])
            tryCompare(card.placeholder, "opacity", 1)
            tryCompare(backdrop, "radius", 0)
            // Opened again, the card is round at once.
            Probe.openPeek()
            verify(card.peek.isPeeking)
            compare(backdrop.radius, card.peek.cornerRadius)
        }

        function test_a_hop_collapses_the_card_into_a_check_mark_data() {
            return [
                // Floating, the card springs into the dock's dot, a check mark inside.
                { tag: "peeking", peeking: true, shape: true },
                // Grown into the Home it only shrinks and fades.
                { tag: "grown", peeking: false, shape: false },
            ]
        }
        function test_a_hop_collapses_the_card_into_a_check_mark(data) {
            if (!data.peeking)
                Probe.closePeek()
            const look = card.collapsing.look
            compare(look.running, false)
            Probe.collapsePeek(card.width, card.height)
            Probe.advance(0.24)
            verify(look.running)
            verify(look.contentScale < 1, look.contentScale)
            verify(look.contentOpacity < 1, look.contentOpacity)
            compare(look.drawsShape, data.shape)
            Probe.advance(0.3)
            if (data.shape)
                compare(look.symbolName, "checkmark")
            else
                verify(!look.drawsDot && !look.drawsSymbol)
            Probe.resetCollapse()
            Probe.advance(0.1)
            compare(look.contentScale, 1)
        }

        function test_right_now_row_shows_data() {
            return [
                { tag: "a suggestion", list: ["a"], loading: false, locks: false, shown: ["a"] },
                { tag: "no suggestion", list: [], loading: false, locks: false, shown: [] },
                { tag: "loading", list: ["a"], loading: true, locks: false, shown: [] },
                { tag: "draft locked", list: ["a"], loading: false, locks: true, shown: [] },
                { tag: "only the first", list: ["a", "b", "c"], loading: false, locks: false,
                  shown: ["a"] },
            ]
        }
        function test_right_now_row_shows(data) {
            Probe.setLoading(data.loading)
            Probe.setLocksDraft(data.locks)
            Probe.listRightNow(data.list.map(suggestion))
            compare(settledSlots(), data.shown)
            const height = data.shown.length > 0 ? card.rightNow.implicitHeight : 0
            if (data.shown.length > 0)
                verify(height > 16)
            tryCompare(card.peek, "rightNowHeight", height)
        }

        function test_a_fresh_open_starts_without_the_row_height() {
            Probe.listRightNow([suggestion("a")])
            tryVerify(() => card.peek.rightNowHeight > 0)
            Probe.closePeek()
            // Closed, the row goes and its height is not reported.
            const kept = card.peek.rightNowHeight
            Probe.listRightNow([])
            tryCompare(card.rightNow, "implicitHeight", 0)
            compare(card.peek.rightNowHeight, kept)
            Probe.openPeek()
            compare(card.peek.rightNowHeight, 0)
            compare(slots(), [])
        }

        function test_a_new_first_suggestion_replaces_the_row() {
            Probe.listRightNow([suggestion("a"), suggestion("b")])
            compare(settledSlots(), ["a"])
            Probe.listRightNow([suggestion("b"), suggestion("c")])
            // The old row fades out over the new one.
            compare(slots(), ["a leaving", "b"])
            compare(settledSlots(), ["b"])
            const title = findChild(card.rightNow, "rightNowRow")
            compare(title.Accessible.name, "Reply to b")
        }

        function test_choices_on_the_row_data() {
            return [
                { tag: "open", icon: "rightNowRow", action: "openThread", left: ["a", "b"],
                  shown: ["a"] },
                { tag: "run", icon: "rightNowRun", action: "run", left: ["b"], shown: ["b"] },
                { tag: "dismiss", icon: "rightNowDismiss", action: "close", left: ["b"],
                  shown: ["b"] },
            ]
        }
        function test_choices_on_the_row(data) {
            Probe.listRightNow([suggestion("a"), suggestion("b")])
            compare(settledSlots(), ["a"])
            Probe.clearActs()
            mouseClick(findChild(card.rightNow, data.icon))
            compare(Probe.acts(), ["a " + data.action])
            compare(Probe.rightNowIDs(), data.left)
            compare(settledSlots(), data.shown)
        }

        function test_send_from_the_peek_carries_the_chat_into_the_dock() {
            const field = findChild(card.composer, "homeLogComposer")
            card.peek.model.draft = "Plan the offsite"
            tryCompare(field, "text", "Plan the offsite")
            const send = findChild(card.composer, "composerSendButton")
            tryVerify(() => send.enabled)
            sent.clear()
            mouseClick(send)
            tryCompare(card.peek.model, "draft", "")
            // The composer hands the queued chat's id on to the peek's hop.
            tryCompare(sent, "count", 1)
            verify(sent.signalArguments[0][0].startsWith("chat_"), sent.signalArguments[0][0])
            // The Home stays where it was: the peek's chat does not open there.
            verify(!card.peek.model.showsThread)
        }
    }
}
