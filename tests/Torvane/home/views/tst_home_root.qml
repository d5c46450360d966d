import QtQuick
import QtTest
import Torvane.Home
import HomeTest

// The whole Home window on the real Home model: the announcements it opens while it is on screen,
// and the zoom badge over a thread that covers the log, lifted above the thread's reply row.
Item {
    id: top
    width: 1000
    height: 600

    Component {
        id: intros
        TestAnnouncements {}
    }
    Component {
        id: homeWindow
        HomeWindow {
            width: 1000
            height: 600
            model: Probe.home
            chats: Probe.chats
        }
    }

    TestCase {
        name: "HomeRoot"
        when: windowShown

        function init() {
            Probe.restart(["a", "b"])
            HomeZoom.reset()
            HomeThreadPane.fraction = 0.5
            HomeThreadPane.minWidth = 400
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_aDueIntroOpensWhenTheHomeShowsAndTheNextAfterIt() {
            const announcements = createTemporaryObject(intros, top)
            announcements.makeDue("folders")
            announcements.makeDue("meetings")
            compare(announcements.opened, 0)
            const home = createTemporaryObject(homeWindow, top, {announcements: announcements})
            compare(home.windowState.onScreen, true)
            compare(announcements.showing, "folders")
            compare(announcements.opened, 1)

            // Answered: the next one opens as soon as the first has gone.
            announcements.close(true)
            compare(announcements.showing, "meetings")
            compare(announcements.opened, 2)

            // Closed unanswered while the Home is hidden: it opens again once the Home shows.
            home.visible = false
            compare(home.windowState.onScreen, false)
            announcements.close(false)
            compare(announcements.showing, "")
            compare(announcements.opened, 2)
            home.visible = true
            compare(announcements.showing, "meetings")
            compare(announcements.opened, 3)

            announcements.close(true)
            compare(announcements.opened, 3)
            compare(announcements.showing, "")
        }

        SignalSpy {
            id: loading
            target: Probe.home
            signalName: "isLoadingChanged"
        }

        function test_theHomeLoadsEachTimeItComesOnScreen() {
            loading.clear()
            const home = createTemporaryObject(homeWindow, top)
            compare(home.windowState.onScreen, true)
            tryCompare(loading, "count", 2, 10000)
            compare(Probe.received("executions.snapshot"), 1)
            home.visible = false
            compare(loading.count, 2)
            home.visible = true
            tryCompare(loading, "count", 4, 10000)
        }

        // The banner is made once a problem has lasted two seconds, takes its room above the
        // log, reads as its text, and goes with its room once connected.
        function test_theConnectionBannerIsMadeWhileAProblemShows() {
            const home = createTemporaryObject(homeWindow, top, {timers: Probe.windowTimers()})
            const area = find(home, "bannerArea")
            home.connectionStatus = "Connecting\u2026"
            Probe.advanceWindow(1900)
            compare(find(home, "connectionBanner"), null, "made before the problem lasted")
            compare(area.height, 0)
            Probe.advanceWindow(100)
            const capsule = find(home, "connectionBanner")
            verify(capsule, "no banner once the problem lasted")
            compare(capsule.Accessible.name, "Connecting\u2026")
            verify(capsule.visible)
            verify(area.height >= capsule.height + 10)
            home.connectionStatus = "The local runtime is not running."
            compare(find(home, "connectionBanner").Accessible.name,
                    "The local runtime is not running.")
            home.connectionStatus = ""
            compare(area.height, 0)
            tryCompare(find(home, "connectionBannerSlot"), "item", null)
            compare(find(home, "connectionBanner"), null, "kept once connected")
        }

        function test_theAloneBadgeRisesAboveTheThreadsReplyRow() {
            // Too narrow for the log and the thread side by side: the thread covers the log.
            Probe.restartWithLongChat()
            const home = createTemporaryObject(homeWindow, top, {width: 600})
            tryCompare(HomeThreadPane, "splitWidth", 600)
            compare(HomeThreadPane.roomBesideList, false)
            Probe.open("long")
            // The thread pane's views are made when it first shows.
            tryVerify(() => find(home, "aloneBadge"))
            const badge = find(home, "aloneBadge")
            tryVerify(() => badge.visible)
            // The reply row sits at the pane's foot, within the badge's reach: the badge sits
            // 10 points above the row's top.
            const thread = find(home, "chatThread")
            verify(thread)
            tryVerify(() => thread.footerSpan !== null, 10000)
            verify(thread.footerSpan.lower < 2 * badge.pad)
            verify(thread.footerSpan.upper > 40)
            tryCompare(badge, "lift", thread.footerSpan.upper)
            const zoomBadge = find(badge, "aloneZoomBadge")
            compare(zoomBadge.y + zoomBadge.height, badge.height - 10 - thread.footerSpan.upper)

            // Scrolled up so that the reply row leaves the visible area, the badge drops back.
            thread.show("m0")
            tryCompare(thread, "footerSpan", null)
            compare(badge.lift, 0)
            compare(zoomBadge.y + zoomBadge.height, badge.height - 10)
        }
    }
}
