import QtQuick
import QtTest
import Torvane.Meetings
import MeetingsTest

Item {
    id: root
    width: 640
    height: 520

    Component {
        id: pageComponent
        MeetingView {
            anchors.fill: parent
        }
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
        if (item.contentItem && item.contentItem !== item) {
            const inside = find(item.contentItem, name)
            if (inside)
                return inside
        }
        return null
    }

    // A recorded meeting ending `agoSeconds` before now, with these fields.
    function recorded(id, agoSeconds, fields) {
        const end = Probe.nowMs() - agoSeconds * 1000
        return Object.assign({"recordingId": id, "startedAtMs": end - 5 * 60 * 1000,
                              "endedAtMs": end}, fields || {})
    }

    TestCase {
        name: "MeetingPage"
        when: windowShown

        function page(id, zoom) {
            return createTemporaryObject(pageComponent, root, {
                "meetings": Probe.meetings, "meetingID": id, "zoom": zoom || 1
            })
        }

        function init() {
            Probe.restart("{}")
        }

        function test_endedMeetingShowsNotesThenTranscript() {
            Probe.snapshot(JSON.stringify([recorded("R1", 600, {
                "notes": "done", "summary": "We agreed.", "topic": "Review",
                "related": ["See https://example.com/a"], "transcriptIncomplete": true
            })]))
            Probe.transcript("R1", ["[09:30:15] sys audio: Thanks"])
            const view = page("R1")
            const s = view.state
            tryCompare(s, "found", true)
            verify(find(view, "meetingViewSwitch").visible)
            compare(s.showsTranscript, false)
            compare(s.showsNotesStatus, false)
            const notes = find(view, "meetingNotesText")
            verify(notes)
            tryVerify(() => notes.text.indexOf("We agreed.") === 0)
            compare(notes.links.length, 1)
            verify(find(view, "meetingInterruptedWarning").visible)
            verify(!find(view, "meetingMicWarning").visible)
            const transcript = find(view, "meetingViewSwitchTranscript")
            mouseClick(transcript)
            compare(s.showingTranscript, true)
            verify(transcript.checked)
            verify(!find(view, "meetingViewSwitchNotes").checked)
            // Pressing the chosen one keeps it chosen; the page's choice still checks it.
            mouseClick(transcript)
            compare(s.showingTranscript, true)
            verify(transcript.checked)
            s.showingTranscript = false
            verify(!transcript.checked)
            verify(find(view, "meetingViewSwitchNotes").checked)
            s.showingTranscript = true
            verify(transcript.checked)
            const text = find(view, "meetingTranscriptText")
            tryVerify(() => text && text.text.indexOf("Call audio  ") === 0)
            verify(text.text.endsWith("\nThanks"))
            compare(s.below, "nothing")
            // An update of the same meeting keeps the page's choice.
            Probe.snapshot(JSON.stringify([recorded("R1", 600, {"notes": "done",
                                                                "summary": "We agreed, later."})]))
            compare(s.showingTranscript, true)
            // Another meeting starts afresh.
            view.meetingID = "R2"
            compare(s.showingTranscript, false)
        }

        function test_switchGrowsAboveOnePointOneFive() {
            Probe.snapshot(JSON.stringify([recorded("R1", 600, {"notes": "done", "summary": "S"})]))
            const view = page("R1", 1.15)
            tryCompare(view.state, "found", true)
            compare(view.state.extraLargeSwitch, false)
            view.zoom = 1.2
            compare(view.state.extraLargeSwitch, true)
        }

        function test_failedNotesRetryAndTheStandInMakesThem() {
            Probe.snapshot(JSON.stringify([recorded("R1", 600, {"notes": "failed"})]))
            const view = page("R1")
            const s = view.state
            tryCompare(s, "found", true)
            compare(s.statusKind, "error")
            compare(s.statusText, "Notes could not be created.")
            verify(s.statusRetries)
            // The stand-in lists R1 only once it has it; it has not, so the call fails and the
            // page shows why under the status line.
            s.makeNotes()
            compare(s.busy, true)
            compare(s.statusRetries, false)
            tryVerify(() => { Probe.settle(); return !s.busy })
            verify(s.actionError !== "")
            verify(find(view, "meetingActionError").visible)
        }

        function test_waitingNotesMoveOnAtTheMinuteWithoutAnUpdate() {
            Probe.snapshot(JSON.stringify([recorded("R1", 30, {"notes": "waiting"})]))
            const view = page("R1")
            const s = view.state
            tryCompare(s, "found", true)
            compare(s.statusText, "This meeting may still be recording on another computer. Its notes come once it stops.")
            compare(s.statusKind, "text")
            Probe.pass(150)
            compare(s.statusKind, "makeNotes")
            compare(s.statusText, "There are no notes for this recording yet. You can make them from the available transcript.")
            verify(find(view, "meetingMakeNotes").visible)
        }

        function test_endedWithoutLinesSaysSo() {
            Probe.snapshot(JSON.stringify([recorded("R1", 600, {"notes": "none"})]))
            const view = page("R1")
            tryCompare(view.state, "found", true)
            view.state.showingTranscript = true
            compare(view.state.below, "noTranscript")
            verify(find(view, "meetingNoTranscript").visible)
        }

        function test_liveRecordingIsControlledFromItsPage() {
            verify(Probe.record())
            const id = Probe.recordingID()
            const view = page(id)
            const s = view.state
            tryCompare(s, "found", true)
            verify(!find(view, "meetingViewSwitch").visible)
            compare(s.showsTranscript, true)
            compare(s.below, "live")
            compare(s.liveStatus, "Torvane is transcribing (every 30 seconds)")
            compare(s.firstTitle, "Pause")
            const first = find(view, "meetingFirstControl")
            verify(first.visible)
            mouseClick(first)
            tryVerify(() => { Probe.settle(); return Probe.state() === "paused" })
            tryCompare(s, "isPaused", true)
            compare(s.liveStatus, "Paused")
            compare(s.pausedText, "Not recording. Resume or stop when you're ready.")
            compare(s.firstTitle, "Resume")
            // Lines arrive: the text grows from its last entry on, not built whole.
            Probe.transcript(id, ["[10:00:00] mic: one"])
            Probe.transcript(id, ["[10:00:00] mic: one", "[10:00:30] mic: two"])
            const text = find(view, "meetingTranscriptText")
            tryVerify(() => text.text.endsWith("one\nYour mic  10:00\ntwo"))
            mouseClick(find(view, "meetingStopRecording"))
            tryVerify(() => { Probe.settle(); return Probe.state() === "idle" })
        }
    }
}
