import QtQuick
import QtTest
import Torvane.Meetings
import MeetingsTest

Item {
    id: root
    width: 600
    height: 600

    Component {
        id: cardComponent
        MeetingDockOverlay {}
    }
    Component {
        id: pageComponent
        MeetingView {
            y: 300
            width: 400
            height: 300
        }
    }
    Component {
        id: iconComponent
        MeetingIcon {}
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const found = find(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "MeetingCard"
        when: windowShown

        property int closed: 0
        property var dismissed: []

        function card(id, label, zoom) {
            closed = 0
            dismissed = []
            const test = this
            return createTemporaryObject(cardComponent, root, {
                "meetings": Probe.meetings, "itemID": id, "label": label, "zoom": zoom || 1,
                "closeAction": function() { test.closed += 1 },
                "dismissAction": function(method) { test.dismissed.push(method) },
                "isStillOpen": function() { return false }
            })
        }

        function init() {
            Probe.restart("{}")
        }

        function test_offerStartsThenPausesFromTheCard() {
            Probe.startCall()
            const view = card(Probe.nextRecordingID(), "Record meeting")
            const s = view.cardState
            compare(s.kind, "offer")
            compare(view.title, "Let Torvane record this meeting for more context")
            // The title shows above the consent block, which fills the footer.
            const title = find(view, "overlayTitle")
            verify(title && title.visible)
            verify(view.contentHeight >= title.height, "content " + view.contentHeight + " title " + title.height)
            verify(find(view, "meetingConsent").visible)
            const start = find(view, "meetingStartRecording")
            verify(start && start.enabled)
            verify(find(view, "meetingNotNow"))
            mouseClick(start)
            tryVerify(() => { Probe.settle(); return closed === 1 })
            tryCompare(s, "kind", "recording")
            const first = find(view, "meetingDockFirst")
            compare(first.text, "Pause recording")
            mouseClick(first)
            compare(closed, 2)
            tryVerify(() => { Probe.settle(); return Probe.state() === "paused" })
            tryCompare(s, "kind", "paused")
            compare(view.text, "Not recording. Resume or stop when you're ready.")
            compare(find(view, "meetingDockFirst").text, "Resume recording")
            mouseClick(find(view, "meetingDockStop"))
            tryVerify(() => { Probe.settle(); return Probe.state() === "idle" })
        }

        function test_notNowDeclinesOnceTheDockLetsTheCardGo() {
            Probe.startCall()
            const view = card(Probe.nextRecordingID(), "Record meeting")
            mouseClick(find(view, "meetingNotNow"))
            compare(dismissed, ["closeButton"])
        }

        function test_finishedCardAtZoomOnePointFive() {
            const end = Probe.nowMs() - 60000
            Probe.snapshot(JSON.stringify([{"recordingId": "R1", "startedAtMs": end - 125000,
                                            "endedAtMs": end, "notes": "waiting"}]))
            const view = card("R1", "2-min meeting", 1.5)
            compare(view.cardState.kind, "finished")
            compare(view.title, "2-min meeting")
            compare(view.text, "Recorded 2 minutes.")
            compare(view.implicitWidth - 2 * view.sizes.padding, 510)
            compare(view.maximumContentHeight, 324)
            verify(find(view, "overlayOpenThread"))
        }

        function test_stillGoingQuestionIsAnsweredOnTheCardAndThePage() {
            // A quiet recording in person asks whether the meeting is still going.
            verify(Probe.record())
            const id = Probe.recordingID()
            const view = card(id, "Recording")
            Probe.pass(15 * 60 + 35)
            tryCompare(view.cardState, "kind", "question")
            compare(view.title, "Is this meeting still going?")
            compare(view.text, "If not, recording stops in a minute.")
            const first = find(view, "meetingDockFirst")
            compare(first.text, "Yes, keep recording")
            compare(first.systemName, "checkmark")
            const page = createTemporaryObject(pageComponent, root, {
                "meetings": Probe.meetings, "meetingID": id
            })
            tryCompare(page.state, "found", true)
            compare(page.state.question, "Is this meeting still going? If not, recording stops in a minute.")
            compare(page.state.firstTitle, "Yes, keep recording")
            mouseClick(first)
            compare(closed, 1)
            tryCompare(view.cardState, "kind", "recording")
            compare(page.state.question, "")
            compare(page.state.firstTitle, "Pause")
        }

        function test_iconTellsOfferLiveAndEnded() {
            const icon = createTemporaryObject(iconComponent, root, {"isOffer": true, "hasEnded": true})
            compare(icon.shows, "pulsing")
            verify(find(icon, "meetingIconPulse").visible)
            icon.isOffer = false
            compare(icon.shows, "ended")
            compare(find(icon, "meetingIconStill").name, "waveform.circle.fill")
            icon.hasEnded = false
            compare(icon.shows, "live")
            compare(find(icon, "meetingIconStill").name, "waveform.circle")
        }
    }
}
