import QtQuick
import QtTest
import Torvane.Kit
import Torvane.Overlays
import RailTest

// The dock's rail on a real dock model: what each row is called and does, the side bar's tints,
// the mirroring in right corners, the dismiss control of a busy suggestion, hops arriving at a
// row, the last row and the hide row with the labels folded, and the lift.
Item {
    id: root
    width: 400
    height: 600

    Component {
        id: railComponent
        AmbientDockRailView {
            width: 260
            height: 400
            timers: Probe.timers
        }
    }

    TestCase {
        name: "DockRail"
        when: windowShown

        function init() {
            Probe.setReducedMotion(false)
            Probe.restart()
        }

        // A rail in that corner of the screen.
        function rail(corner) {
            Probe.place(corner)
            const made = createTemporaryObject(railComponent, root, {model: Probe.dock})
            verify(made)
            Probe.settle()
            // Rows built before their pill states were read give way to the rows with them.
            wait(1)
            return made
        }
        function row(view, id) {
            const found = findChild(view, "dockRow-" + id)
            verify(found, "a row for " + id)
            return found
        }
        // The springs run to rest.
        function settleSprings() {
            Probe.advance(600)
        }
        // The item's whole row: its button and the dismiss control beside it.
        function item(view, id) {
            const found = findChild(view, "dockItem-" + id)
            verify(found, "an item row for " + id)
            return found
        }
        function inRail(view, item) {
            return item.mapToItem(view, 0, 0)
        }

        function test_aRowIsAButtonNamedByItsLabelAndMessageThatPinsWhenPressed() {
            Probe.holdChats(3, ["c2"])
            const view = rail("bottomLeft")
            compare(Probe.dock.items.count, 3)
            const waiting = row(view, "c2")
            const waitingItem = item(view, "c2")
            compare(waiting.Accessible.role, Accessible.Button)
            compare(waitingItem.title, "Needs input")
            compare(waiting.Accessible.name, "Needs input. " + waitingItem.message)
            verify(waitingItem.message.length > 0, "the question is the message")
            compare(waiting.Accessible.description, "Chat, unread")
            const read = row(view, "c1")
            const readItem = item(view, "c1")
            compare(read.Accessible.description, "Chat, read")
            compare(read.Accessible.name, readItem.message === ""
                    ? readItem.title : readItem.title + ". " + readItem.message)
            // Bold while unread, medium once read.
            compare(waiting.weight, Font.Bold)
            compare(read.weight, Font.Medium)

            // Pressed on its label, with the labels shown.
            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            mouseClick(read, read.width - 20, read.height / 2)
            compare(Probe.dock.pinnedItemID, "c1")
        }

        // An empty dock makes no row, nor the rows' delegate; its first item brings both, and
        // the rows then come and go with the items.
        function test_anEmptyRailHoldsNoRowsUntilItsFirstItem() {
            const view = rail("bottomLeft")
            const list = findChild(view, "dockItems")
            compare(view.itemCount, 0)
            compare(list.delegate, null, "an empty dock has made no row")

            Probe.holdChats(2, ["c2"])
            tryCompare(list, "count", 2)
            // The list grows to its rows with the springs; rows built before their pill states
            // were read give way to the rows with them.
            Probe.settle()
            settleSprings()
            tryVerify(() => findChild(view, "dockItem-c1") && findChild(view, "dockItem-c2"))
            const waiting = row(view, "c2")
            compare(waiting.Accessible.role, Accessible.Button)
            compare(item(view, "c2").title, "Needs input")
            compare(waiting.Accessible.description, "Chat, unread")
            compare(item(view, "c1").x, view.itemReach.left, "the row starts where the list reaches")
            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            const read = row(view, "c1")
            mouseClick(read, read.width - 20, read.height / 2)
            compare(Probe.dock.pinnedItemID, "c1")

            Probe.holdChats(0)
            tryVerify(() => findChild(view, "dockItem-c1") === null, 5000, "the rows go")
            Probe.holdChats(1)
            tryVerify(() => findChild(view, "dockItem-c1") !== null, 5000, "and come back")
        }

        function test_anEmptyLabelShowsNoLabelPart() {
            Probe.holdChats(1)
            const view = rail("bottomLeft")
            const r = row(view, "c1")
            // The row's label part follows its label.
            r.label = ""
            verify(!findChild(r, "rowLabelPart").visible)
        }

        function test_theBarIsWhitePinnedAndTintedWhileHovered_data() {
            return [
                {tag: "pinned", pin: "c1", hover: "", id: "c1", alpha: -1},
                {tag: "pinned and hovered", pin: "c1", hover: "c1", id: "c1", alpha: -1},
                {tag: "hovered unread", pin: "", hover: "c2", id: "c2", alpha: 0.55},
                {tag: "hovered read", pin: "", hover: "c1", id: "c1", alpha: 0.2475},
                {tag: "neither", pin: "c2", hover: "", id: "c1", alpha: 0},
            ]
        }
        function test_theBarIsWhitePinnedAndTintedWhileHovered(data) {
            Probe.holdChats(3, ["c2"])
            const view = rail("bottomLeft")
            if (data.pin !== "")
                Probe.dock.pin(data.pin)
            if (data.hover !== "")
                Probe.dock.hover(data.hover)
            Probe.settle()
            const bar = findChild(row(view, data.id), "rowBar")
            if (data.alpha === 0) {
                verify(!bar.visible)
                return
            }
            verify(bar.visible)
            if (data.alpha < 0) {
                compare(String(bar.color), "#ffffff")
            } else {
                fuzzyCompare(bar.color.a, data.alpha * Theme.foreground.a, 0.01)
                fuzzyCompare(bar.color.r, Theme.foreground.r, 0.01)
            }
        }

        function test_everythingIsMirroredInRightCorners_data() {
            return [{tag: "left", isLeft: true}, {tag: "right", isLeft: false}]
        }
        function test_everythingIsMirroredInRightCorners(data) {
            Probe.holdChats(2, ["c1"])
            const view = rail(data.isLeft ? "topLeft" : "topRight")
            Probe.dock.setRailHovered(true)
            Probe.dock.pin("c1")
            Probe.settle()
            settleSprings()
            const surface = findChild(view, "dockSurface")
            // The surface sits in the panel's corner.
            if (data.isLeft)
                compare(surface.x, 4)
            else
                compare(surface.x + surface.width, view.width - 4)
            compare(surface.y, 4)

            const r = row(view, "c1")
            const icon = inRail(view, findChild(r, "rowIcon")).x
            const label = inRail(view, findChild(r, "rowLabelPart")).x
            const bar = inRail(view, findChild(r, "rowBar")).x
            // Icons on the screen-edge side, the bar at the inner end.
            compare(icon < label, data.isLeft)
            compare(bar > icon, data.isLeft)

            // The last row: Home on the screen-edge side, Ask inside.
            const home = inRail(view, findChild(view, "dockOpenHome")).x
            const ask = inRail(view, findChild(view, "dockAsk")).x
            compare(home < ask, data.isLeft)

            // The hide row: its hint on the outer side of its label.
            const hide = findChild(view, "dockHideRow")
            const hideLabel = inRail(view, findChild(hide, "rowLabel")).x
            const hint = inRail(view, findChild(hide, "rowShortcut")).x
            compare(hideLabel < hint, data.isLeft)

            // Folded (the pinned card dragged away), the bar moves beside the icon, inside the
            // 44 pt surface.
            Probe.dock.setRailHovered(false)
            Probe.dock.isCardAway = true
            Probe.settle()
            settleSprings()
            verify(!view.showsLabels)
            compare(surface.width, 44)
            const folded = inRail(view, findChild(r, "rowBar")).x
            verify(folded >= surface.x && folded + 2 <= surface.x + 44,
                   "the bar at " + folded + " lies inside the surface at " + surface.x)
        }

        function test_theDismissControlRejectsOrHidesAndIsDisabledWhileBusy_data() {
            return [
                {tag: "busy suggestion", id: "s1", busy: true, label: "Reject suggestion"},
                {tag: "idle suggestion", id: "s1", busy: false, label: "Reject suggestion"},
                {tag: "chat", id: "c1", busy: false, label: "Hide activity"},
            ]
        }
        function test_theDismissControlRejectsOrHidesAndIsDisabledWhileBusy(data) {
            if (data.id === "s1")
                Probe.offerSuggestion(data.busy)
            else
                Probe.holdChats(2)
            const view = rail("bottomLeft")
            const dismiss = findChild(item(view, data.id), "dock-dismiss-item")
            verify(dismiss, "the row offers its dismissal")
            compare(dismiss.label, data.label)
            compare(dismiss.Accessible.name, data.label)
            compare(dismiss.Accessible.role, Accessible.Button)
            compare(dismiss.enabled, !data.busy)
            if (data.id !== "c1")
                return
            // Pressed, the activity leaves the rail.
            mouseClick(dismiss)
            Probe.settle()
            tryVerify(function() { return findChild(view, "dockItem-c1") === null })
            verify(findChild(view, "dockItem-c2"))
        }

        function test_theDismissMarkShowsWithTheRowAndStrongerOnTheButton() {
            Probe.offerSuggestion(false)
            const view = rail("bottomLeft")
            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            const whole = item(view, "s1")
            const dismiss = findChild(whole, "dock-dismiss-item")
            const mark = findChild(dismiss, "dismissMark")
            const face = findChild(dismiss, "dismissFace")
            compare(mark.opacity, 0)
            compare(face.opacity, 1)
            // The pointer on the row: the icon gives way to the mark at half strength.
            mouseMove(row(view, "s1"), whole.width - 20, whole.height / 2)
            tryCompare(mark, "opacity", 0.5)
            tryCompare(face, "opacity", 0)
            compare(Probe.dock.hoveredItemID, "s1")
            // On the button itself: stronger, and the row stays hovered.
            mouseMove(dismiss, dismiss.width / 2, dismiss.height / 2)
            tryCompare(mark, "opacity", 0.85)
            compare(face.opacity, 0)
            Probe.settle()
            compare(Probe.dock.hoveredItemID, "s1")
            verify(findChild(row(view, "s1"), "rowLight").visible, "the row's light stays on")
        }

        function test_aHopArrivingShowsTheRingTheFillOrNoIcon() {
            Probe.holdChats(2)
            const view = rail("bottomLeft")
            const icon = findChild(item(view, "c1"), "railIcon")
            const ring = findChild(icon, "railRing")
            const fill = findChild(icon, "railFill")
            verify(!ring.visible && !fill.visible)
            compare(icon.opacity, 1)

            Probe.arrive("c1", true)
            verify(ring.visible, "a filling hop waits in the empty ring")
            // Landing fills the row and pops it.
            Probe.arrive("", true)
            verify(!ring.visible)
            verify(fill.visible)
            compare(ring.parent.scale, 1.35)
            Probe.advance(200)
            compare(ring.parent.scale, 1)
            verify(fill.visible, "the fill stays after the pop")
            Probe.advance(1000)
            verify(!fill.visible)

            Probe.arrive("c2", false)
            compare(findChild(item(view, "c2"), "railIcon").opacity, 0)
            compare(icon.opacity, 1)
        }

        function test_foldedLabelsHideTheAskHalfAndHideRowButKeepOpenHome() {
            Probe.holdChats(1)
            const view = rail("bottomLeft")
            const ask = findChild(view, "dockAsk")
            const askContent = findChild(ask, "askContent")
            const home = findChild(view, "dockOpenHome")
            const hide = findChild(view, "dockHideRow")
            settleSprings()
            verify(!view.showsLabels)
            compare(askContent.opacity, 0)
            verify(ask.Accessible.ignored)
            compare(hide.opacity, 0)
            verify(hide.Accessible.ignored)
            verify(!home.Accessible.ignored)
            compare(home.Accessible.name, "Open Home")
            compare(findChild(view, "dockSurface").width, 44)
            mouseClick(home, 10, home.height / 2)
            compare(Probe.homeOpened, 1)

            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            compare(askContent.opacity, 1)
            verify(!ask.Accessible.ignored)
            compare(ask.Accessible.name, "Ask Torvane")
            compare(hide.opacity, 1)
            verify(!hide.Accessible.ignored)
            compare(hide.Accessible.name, "Hide dock")
            compare(hide.Accessible.description, "Press Super twice to show or hide the dock")
            compare(findChild(view, "dockSurface").width, view.labelWidth + 58)
            mouseClick(ask)
            compare(Probe.asks, 1)
        }

        function test_thePointerOnTheLastRowOrTheHideRowEndsTheItemsHover_data() {
            return [{tag: "last row", target: "dockOpenHome"}, {tag: "hide row", target: "dockHideRow"}]
        }
        function test_thePointerOnTheLastRowOrTheHideRowEndsTheItemsHover(data) {
            Probe.holdChats(2)
            const view = rail("bottomLeft")
            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            const r = row(view, "c1")
            mouseMove(r, r.width - 20, r.height / 2)
            compare(Probe.dock.hoveredItemID, "c1")
            const end = findChild(view, data.target)
            mouseMove(end, end.width - 20, end.height / 2)
            Probe.settle()
            compare(Probe.dock.hoveredItemID, "")
        }

        function test_theHideRowHidesTheDock() {
            Probe.holdChats(1)
            const view = rail("bottomRight")
            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            verify(Probe.dock.isVisible)
            mouseClick(findChild(view, "dockHideRow"))
            verify(!Probe.dock.isVisible)
        }

        function test_theSectionsFollowTheCorner_data() {
            return [{tag: "top", isTop: true}, {tag: "bottom", isTop: false}]
        }
        function test_theSectionsFollowTheCorner(data) {
            Probe.holdChats(2)
            const view = rail(data.isTop ? "topLeft" : "bottomLeft")
            Probe.dock.setRailHovered(true)
            Probe.settle()
            settleSprings()
            const last = inRail(view, findChild(view, "dockLastRow")).y
            const hide = inRail(view, findChild(view, "dockHideRow")).y
            const first = inRail(view, row(view, "c1")).y
            compare(last < first, data.isTop)
            compare(first < hide, data.isTop)
            const surface = findChild(view, "dockSurface")
            if (data.isTop)
                compare(surface.y, 4)
            else
                compare(surface.y + surface.height, view.height - 4)
        }

        function test_theLiftIsAtMostSixPercent_data() {
            return [{tag: "empty", chats: 0}, {tag: "four", chats: 4}]
        }
        function test_theLiftIsAtMostSixPercent(data) {
            if (data.chats > 0)
                Probe.holdChats(data.chats)
            const view = rail("bottomLeft")
            const surface = findChild(view, "dockSurface")
            Probe.dock.isLifted = true
            let highest = 1
            for (let i = 0; i < 100; ++i) {
                Probe.advance(8)
                highest = Math.max(highest, surface.scale)
            }
            // The spring overshoots a little, never past the cap's own overshoot.
            verify(highest > 1)
            fuzzyCompare(surface.scale, view.liftScale, 0.001)
            verify(view.liftScale <= 1.06)
            Probe.dock.isLifted = false
            Probe.advance(1000)
            fuzzyCompare(surface.scale, 1, 0.001)
        }

        function test_reducedMotionAndDraggingOpenAtOnce_data() {
            return [{tag: "reduced motion", reduced: true, dragging: false},
                    {tag: "dragging", reduced: false, dragging: true}]
        }
        function test_reducedMotionAndDraggingOpenAtOnce(data) {
            Probe.setReducedMotion(data.reduced)
            const view = rail("bottomLeft")
            const surface = findChild(view, "dockSurface")
            compare(surface.width, 44)
            if (data.dragging) {
                Probe.dock.isRepositioning = true
                // Dragging shows no labels; the surface follows that at once.
                compare(surface.width, 44)
                Probe.dock.isRepositioning = false
            }
            Probe.dock.setRailHovered(true)
            Probe.settle()
            if (data.reduced)
                compare(surface.width, view.labelWidth + 58)
            else
                verify(surface.width < view.labelWidth + 58, "animates without reduced motion")
        }
    }
}
