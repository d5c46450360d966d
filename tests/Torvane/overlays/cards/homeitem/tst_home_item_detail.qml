import QtQuick
import QtTest
import Torvane.Messages
import Torvane.Home
import Torvane.Overlays
import HomeItemTest

// A Home item's detail card as a person drives it, on a host of the test's own: its width and
// text cap, the control its action area holds (the steering bar, the reply box, the result row
// of a meeting, the access row of a suggestion that still needs access), and what it hands to the
// host and the Home.
Item {
    id: root
    width: 500
    height: 700

    Component {
        id: cardComponent
        HomeItemDetail {
            host: Probe.host
            environment: OverlayEnvironment {
                presentedIn: "pill"
                dismissalLabel: "Hide activity"
            }
        }
    }

    TestCase {
        name: "HomeItemDetail"
        when: windowShown

        function card(itemId, zoom) {
            return createTemporaryObject(cardComponent, root, { itemId: itemId, zoom: zoom || 1 })
        }

        function test_theCardIs340WideAndCapsItsTextAt216_data() {
            return [{tag: "zoom 1", zoom: 1}, {tag: "zoom 1.5", zoom: 1.5}]
        }
        function test_theCardIs340WideAndCapsItsTextAt216(data) {
            Probe.restart(["c1"])
            const shown = card("c1", data.zoom)
            compare(shown.columnWidth, 340 * data.zoom)
            compare(shown.maximumContentHeight, 216 * data.zoom)
            compare(shown.title, "Chat c1")
            verify(!shown.growsDownward)
        }

        function test_aRunningItemSteersThroughItsReplyDraft() {
            Probe.restart(["c1"])
            Probe.setControls("steer")
            const shown = card("c1")
            const steering = findChild(shown, "homeItemSteering")
            verify(steering, "the steering bar")
            const editor = findChild(steering, "overlay-text-input")
            compare(editor.Accessible.name, "Steer this\u2026")
            const proceed = findChild(steering, "overlay-proceed")
            compare(proceed.text, "Send direction")
            verify(findChild(steering, "overlay-stop"), "it stops the run too")
            // The text is the item's reply draft, both ways.
            Probe.setDraft("c1", "Take the train")
            tryCompare(editor, "text", "Take the train")
            editor.text = "Take the early train"
            tryVerify(() => Probe.draft("c1") === "Take the early train")
        }

        function test_aChatsCardRepliesAndAMeetingGetsTheResultRow() {
            Probe.restart(["c1"])
            let shown = card("c1")
            verify(findChild(shown, "homeItemReply"), "a chat gets the reply box")
            verify(!findChild(shown, "homeItemResult"))
            compare(findChild(findChild(shown, "homeItemReply"), "overlay-text-input")
                    .Accessible.name, "Reply or give feedback\u2026")

            Probe.restartWithMeeting()
            shown = card("m1")
            const result = findChild(shown, "homeItemResult")
            verify(result, "a meeting gets the result row")
            verify(!findChild(shown, "homeItemReply"))
            verify(!findChild(result, "overlayOpenResult").visible, "never an open result")
            const open = findChild(result, "overlayOpenThread")
            verify(open.visible)
            mouseClick(open)
            compare(Probe.asked(), ["openChat m1 -"])
        }

        function test_aSuggestionNeedingAccessShowsOnlyTheAccessRow() {
            Probe.restart(["s1"])
            Probe.offerSuggestion("s1", true)
            Probe.setControls("runSuggestion", "suggestion")
            const shown = card("s1")
            tryVerify(() => findChild(shown, "homeItemAccessRow").visible)
            verify(!findChild(shown, "homeItemSuggestion"), "no suggestion input")
            const button = findChild(shown, "homeItemAccessButton")
            verify(button.text !== "")
            compare(button.Accessible.name, button.text)
            verify(findChild(shown, "homeItemAccessOpenThread").visible)
            // The row holds the dismiss button; the controls above get none.
            verify(!shown.detail.innerDismissal)
            const dismiss = findChild(findChild(shown, "homeItemAccessRow"), "overlay-dismiss")
            verify(dismiss.visible)
            compare(dismiss.text, "Hide activity")
            mouseClick(findChild(shown, "homeItemAccessOpenThread"))
            compare(Probe.asked(), ["openChat s1 -"])
            // Pressing the access button asks for the access.
            button.Accessible.pressAction()
            tryVerify(() => Probe.requests("operationPointAccess.request").length === 1)
        }

        function test_aRunnableSuggestionGetsItsInput() {
            Probe.restart(["s1"])
            Probe.offerSuggestion("s1", false)
            Probe.setControls("runSuggestion", "suggestion")
            const shown = card("s1")
            const input = findChild(shown, "homeItemSuggestion")
            verify(input, "the suggestion's input")
            verify(!findChild(shown, "homeItemAccessRow").visible)
            compare(findChild(input, "overlay-proceed").text, "Run suggestion")
        }

        function test_aRunsCardShowsItsProgressAndGrowsDownward() {
            Probe.restart(["c1"])
            Probe.addRun("c1", "failed")
            const shown = card("c1")
            tryVerify(() => shown.detail.hasProgress)
            verify(shown.growsDownward)
            compare(shown.text, "", "no card text beside the progress")
            tryVerify(() => findChild(shown, "homeItemProgress").item !== null)
            verify(shown.errorMessage.endsWith("The page did not load."), shown.errorMessage)
            // The host's error hides the run's failure.
            Probe.setHostError("Couldn't hide this.")
            compare(shown.errorMessage, "Couldn't hide this.")
        }

        function test_theHostsErrorComesFirst() {
            Probe.restart(["c1"])
            const shown = card("c1")
            compare(shown.errorMessage, "")
            Probe.setHostError("Couldn't hide this.")
            compare(shown.errorMessage, "Couldn't hide this.")
            compare(shown.shownError, "Couldn't hide this.")
        }
    }
}
