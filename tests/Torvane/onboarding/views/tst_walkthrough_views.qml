import QtQuick
import QtTest
import Torvane.Onboarding
import OnboardingTest

// The walkthrough's views over a session's walkthrough: the tutorial bar's steps, arrows and
// exit, the callouts with their Next buttons, the ring at "bar" only, Replay after the last
// callout, and the backdrop's notice on another screen.
Item {
    id: top
    width: 1440
    height: 900

    Component {
        id: barMaker
        FirstSuggestionTopBar {}
    }
    Component {
        id: viewMaker
        FirstSuggestionSpotlightView { anchors.fill: parent }
    }
    Component {
        id: backdropMaker
        FirstSuggestionBackdrop { anchors.fill: parent }
    }

    TestCase {
        name: "WalkthroughViews"
        when: windowShown

        // Each test's views go before the next session starts, so the session outlives them.
        function init() {
            Probe.start()
        }
        function cleanupTestCase() {
            Probe.stop()
        }

        function test_barFollowsTheStepsAndLeavesAtOnce() {
            var tour = Probe.walkthrough()
            tour.start()
            // The session's show-me step puts its document up at once.
            compare(tour.moment, "doc")
            var bar = createTemporaryObject(barMaker, top, {"onboarding": tour})
            verify(bar)
            var previous = findChild(bar, "previousStep")
            var next = findChild(bar, "nextStep")
            compare(findChild(bar, "stepTitle").text, "Hands off")
            compare(findChild(bar, "stepCount").text, "1 of 4")
            compare(previous.enabled, false)
            compare(next.enabled, true)
            compare(previous.Accessible.name, "Previous tutorial step")
            compare(next.Accessible.name, "Next tutorial step")

            Probe.setWalkthroughMoment("select")
            compare(findChild(bar, "stepTitle").text, "Select and send")
            compare(findChild(bar, "stepCount").text, "2 of 4")
            compare(previous.enabled, true)

            // At the end Next is off, Previous still on; the count never shows other than 4.
            Probe.setWalkthroughMoment("allSet")
            compare(findChild(bar, "stepTitle").text, "Suggestions")
            compare(findChild(bar, "stepCount").text, "4 of 4")
            compare(next.enabled, false)
            compare(previous.enabled, true)

            // One click on the exit leaves, with its reason.
            var exit = findChild(bar, "exitTutorial")
            compare(exit.Accessible.name, "Exit tutorial")
            mouseClick(exit)
            compare(tour.moment, "")
            verify(Probe.funnel("onboarding_exited", "reason").indexOf("exit_button") >= 0,
                   Probe.funnel("onboarding_exited", "reason"))
        }

        function test_calloutsRingAndReplayFollowTheMomentAndThePlacements() {
            var tour = Probe.walkthrough()
            var state = Probe.spotlightState()
            var view = createTemporaryObject(viewMaker, top, {"state": state, "onboarding": tour})
            verify(view)
            var ring = findChild(view, "liveTargetRing")
            var bounds = Qt.rect(20, 20, 1400, 860)

            // The ring only at "bar", even with the button's frame known before.
            Probe.setWalkthroughMoment("clickAsk")
            Probe.setSpotlight({"askHome": Qt.rect(600, 500, 30, 30),
                                "askRow": Qt.rect(1200, 800, 200, 40),
                                "dock": Qt.rect(1200, 600, 200, 250)}, bounds, Qt.rect(0, 0, 0, 0))
            compare(ring.visible, false)
            Probe.setWalkthroughMoment("bar")
            Probe.setSpotlight({"askHome": Qt.rect(600, 500, 30, 30),
                                "askBox": Qt.rect(400, 480, 400, 70),
                                "mainApp": Qt.rect(300, 100, 800, 600)}, bounds, Qt.rect(0, 0, 0, 0))
            compare(ring.visible, true)
            compare(ring.Accessible.name, "Open Torvane")
            compare(Qt.rect(ring.x, ring.y, ring.width, ring.height), Qt.rect(600, 500, 30, 30))
            verify(state.annotations.length > 0)
            mouseClick(ring)
            verify(tour.moment !== "bar", "the ring moves on")

            // Where the walkthrough ends, Replay hangs after the last placed callout.
            Probe.setWalkthroughMoment("allSet")
            Probe.setSpotlight({"mainApp": Qt.rect(300, 100, 800, 500)}, bounds, Qt.rect(0, 0, 0, 0))
            var placed = state.annotations
            verify(placed.length > 0)
            var last = placed[placed.length - 1]
            var replay = findChild(view, "replayButton")
            compare(replay.Accessible.name, "Replay")
            compare(replay.x, last.x + last.width + 30)
            compare(replay.y, last.y + last.height / 2 - 18)
            verify(last.hasNext)
            compare(findChild(view, "calloutNext").Accessible.name, "All done!")
        }

        // A target that moves (the thread's reply box as the Home scrolls) moves its callout with
        // it: the callout is the one made before, not a new one made at every move.
        function test_aCalloutFollowsItsMovingTargetWithoutBeingMadeAgain() {
            var tour = Probe.walkthrough()
            var state = Probe.spotlightState()
            var view = createTemporaryObject(viewMaker, top, {"state": state, "onboarding": tour})
            verify(view)
            var bounds = Qt.rect(20, 20, 1400, 860)
            Probe.setWalkthroughMoment("thread")
            Probe.setSpotlight({"mainApp": Qt.rect(300, 100, 800, 600),
                                "threadReply": Qt.rect(400, 300, 500, 60)}, bounds, Qt.rect(0, 0, 0, 0))
            var next = findChild(view, "calloutNext")
            verify(next)
            var at = next.mapToItem(view, 0, 0)
            var text = state.annotations[0].text
            for (var step = 1; step <= 5; ++step) {
                Probe.setSpotlight({"mainApp": Qt.rect(300, 100, 800, 600),
                                    "threadReply": Qt.rect(400, 300 + 8 * step, 500, 60)}, bounds,
                                   Qt.rect(0, 0, 0, 0))
                verify(findChild(view, "calloutNext") === next, "the callout was made again")
                compare(next.mapToItem(view, 0, 0).y, at.y + 8 * step)
                compare(next.mapToItem(view, 0, 0).x, at.x)
            }
            compare(state.annotations[0].text, text)
            compare(next.title, "Got it")
            mouseClick(next)
            verify(tour.moment !== "thread", "Next moves on")
        }

        function test_backdropShowsTheNoticeOnAnotherScreenOnly() {
            var state = Probe.spotlightState()
            var backdrop = createTemporaryObject(backdropMaker, top,
                                                 {"state": state, "screenFrame": Qt.rect(0, 0, 1440, 900)})
            verify(backdrop)
            compare(backdrop.showsNotice, false)
            Probe.setSpotlight({}, Qt.rect(20, 20, 1400, 860), Qt.rect(1440, 0, 1440, 900))
            compare(backdrop.showsNotice, true)
            verify(backdrop.noticeWidth > 100)
            Probe.setSpotlight({}, Qt.rect(20, 20, 1400, 860), Qt.rect(0, 0, 1440, 900))
            compare(backdrop.showsNotice, false)
        }
    }
}
