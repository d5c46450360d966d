import QtQuick
import QtTest
import Torvane.Messages
import Torvane.Home
import Torvane.Runs
import HomeTest

Item {
    id: top
    width: 1000
    height: 600

    Component {
        id: splitView
        HomeSplitView {
            width: 1000
            height: 600
            timeline: Component { Rectangle { objectName: "timelineContent" } }
            chat: Component { Rectangle { objectName: "chatContent" } }
        }
    }
    Component {
        id: emptyView
        HomeEmptyState {
            width: 600
            height: 400
            title: "Nothing yet today"
        }
    }
    // The artifact window's content as the app makes it, with the Home's empty state.
    Component {
        id: artifactView
        ArtifactView {
            width: 900
            height: 600
            emptyStateSource: "qrc:/qt/qml/Torvane/Home/HomeEmptyState.qml"
        }
    }
    Component {
        id: badgeView
        HomeZoomBadge {}
    }
    Component {
        id: noticesView
        HomeNotices {
            model: Probe.home
        }
    }

    TestCase {
        name: "HomeWindowViews"
        when: windowShown

        function init() {
            HomeZoom.reset()
            HomeThreadPane.fraction = 0.5
            HomeThreadPane.minWidth = 400
        }

        function test_splitShowsTheThreadBesideTheLogAndAloneWhenNarrow() {
            const split = createTemporaryObject(splitView, top)
            HomeThreadPane.splitWidth = 1000
            verify(!split.threadPane.visible)
            compare(split.logPane.width, 1000)

            split.showsChat = true
            tryCompare(split.threadPane, "width", 500)
            verify(split.logPane.visible)
            compare(split.logPane.width, 499)
            compare(split.threadPane.x, 500)
            // The header strip is 8 above 36 × zoom.
            compare(findChild(split.logPane, "paneHeader").height, 44)
            compare(findChild(split.threadPane, "paneHeader").height, 52)

            split.width = 660
            HomeThreadPane.splitWidth = 660
            tryVerify(() => !split.logPane.visible)
            compare(split.threadPane.x, 0)
            compare(split.threadPane.width, 660)
            verify(!findChild(split, "divider").visible)
        }

        function test_draggingTheDividerRemembersTheWidth() {
            const split = createTemporaryObject(splitView, top)
            HomeThreadPane.splitWidth = 1000
            split.showsChat = true
            tryCompare(split.threadPane, "width", 500)
            const divider = findChild(split, "divider")
            verify(divider.visible)
            // From the divider to 150 points further right, in the split view's points (the
            // divider moves along).
            compare(divider.x, 499)
            mousePress(split, 499, 300)
            mouseMove(split, 574, 300)
            mouseMove(split, 649, 300)
            mouseRelease(split, 649, 300)
            tryCompare(split.threadPane, "width", 350)
            compare(HomeThreadPane.fraction, 0.35)
            compare(HomeThreadPane.minWidth, 350)
        }

        function test_zoomGrowsThePanesHeaders() {
            const split = createTemporaryObject(splitView, top, {zoom: 2})
            compare(findChild(split.logPane, "paneHeader").height, 80)
        }

        function test_emptyStateGrowsWithTheZoomButNotItsSpacing() {
            const empty = createTemporaryObject(emptyView, top)
            const face = findChild(empty, "emptyFace")
            const title = findChild(empty, "emptyTitle")
            compare(face.pointSize, 36)
            verify(!findChild(empty, "emptyDetail").visible)
            compare(empty.Accessible.name, "Nothing yet today")
            empty.zoom = 2
            compare(face.pointSize, 72)
            compare(title.font.pixelSize, 34)
            compare(title.parent.spacing, 0)
            empty.detail = "Your chats show up **here**"
            compare(title.parent.spacing, 4)
            verify(findChild(empty, "emptyDetail").visible)
            compare(findChild(empty, "emptyDetail").text, "Your chats show up here")
        }

        // While the artifact window waits for its revision, the Home's empty state says so with
        // its face hopping; it goes with the loading.
        function test_artifactWindowShowsTheEmptyStateWhileItsRevisionLoads() {
            const view = createTemporaryObject(artifactView, top, {model: Probe.artifact()})
            verify(view.model.isLoading)
            const loading = findChild(view, "artifactLoading")
            verify(loading.visible)
            const empty = loading.item
            verify(empty !== null)
            compare(empty.title, "Loading artifact…")
            verify(empty.hops)
            compare(empty.Accessible.name, "Loading artifact…")
            verify(findChild(empty, "emptyFace").visible)
            compare(empty.width, loading.width)
        }

        // The badge's capsule is made while it shows or fades, and fades in and out as before.
        function test_zoomBadgeShowsAfterAChangeAndResets() {
            const badge = createTemporaryObject(badgeView, top)
            // No change in this window's life yet beyond the reset in init: it shows for what
            // is left of its two seconds.
            tryCompare(badge, "shown", false, 4000)
            tryVerify(() => findChild(badge, "zoomBadge") === null)
            compare(badge.implicitHeight, 0)
            HomeZoom.zoomIn()
            verify(badge.shown)
            const notice = findChild(badge, "zoomBadge")
            verify(notice)
            verify(notice.opacity < 1, "the badge came without its fade")
            tryCompare(notice, "opacity", 1)
            verify(badge.implicitHeight > 0)
            compare(findChild(badge, "zoomPercent").text, "115%")
            const reset = findChild(badge, "zoomReset")
            tryVerify(() => reset.visible)
            mouseClick(reset)
            compare(HomeZoom.scale, 1)
            verify(!reset.visible)
            tryCompare(badge, "shown", false, 4000)
            tryVerify(() => findChild(badge, "zoomBadge") === null)
        }

        // The undo bar is made while the model holds an offer; its "Undo" runs the offer and the
        // bar goes with it.
        function test_undoBarIsMadeWhileThereIsAnOffer() {
            Probe.restart(["a"])
            const notices = createTemporaryObject(noticesView, top)
            verify(findChild(notices, "undoBar") === null)
            const before = Probe.undone()
            Probe.offerUndo("Archived \u201cChat a\u201d")
            const bar = findChild(notices, "undoBar")
            verify(bar)
            verify(bar.visible)
            compare(findChild(bar, "undoText").text, "Archived \u201cChat a\u201d")
            compare(findChild(bar, "undoText").Accessible.name, "Archived \u201cChat a\u201d")
            mouseClick(findChild(bar, "undo"))
            compare(Probe.undone(), before + 1)
            compare(Probe.home.undoText, "")
            // The capsule itself is deleted at the next turn of the event loop.
            tryVerify(() => findChild(notices, "undoBar") === null)
        }
    }
}
