import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Capture
import CaptureTest

Item {
    id: top
    width: 900
    height: 640

    Component {
        id: toggleView
        RecordingToggle {
            width: 500
            model: Probe.recording
            permissions: Probe.permissions
        }
    }
    Component {
        id: bannerView
        ScreenPausedBanner {
            model: Probe.recording
            permissions: Probe.permissions
        }
    }
    Component {
        id: wikiView
        RoruzView {
            width: 900
            height: 600
            model: Probe.roruz
        }
    }
    Component {
        id: knowledgeView
        KnowledgeView {
            width: 900
            height: 600
            roruz: Probe.roruz
        }
    }
    Component {
        id: inspectorView
        RecordingView {
            width: 700
            height: 500
            model: Probe.recording
        }
    }

    TestCase {
        name: "CaptureViews"
        when: windowShown

        function init() {
            Probe.reset()
        }

        function sheetOf(view) {
            return findChild(view, "recordingPermissionsSheet")
        }

        function rowOf(view, path) {
            var row = null
            tryVerify(function() { row = findChild(view, "wikiRow:" + path); return row !== null })
            return row
        }

        function test_toggleFollowsTheRecorderAndAsksForMissingPermissions() {
            var view = createTemporaryObject(toggleView, top)
            var toggle = findChild(view, "recordingSwitch")
            var status = findChild(view, "recordingStatus")
            compare(status.text, "Loading\u2026")
            verify(!toggle.checked)
            verify(!toggle.enabled)

            var starts = Probe.received("recorder.start")
            var stops = Probe.received("recorder.stop")
            Probe.recording.loadState()
            tryCompare(status, "text", "Off")
            // The host's event brings the state before its answer ends the load.
            tryVerify(function() { return toggle.enabled })

            // Screen Recording missing: the sheet opens and nothing reaches the runtime.
            Probe.grant(true, false)
            mouseClick(toggle)
            var sheet = sheetOf(view)
            tryVerify(function() { return sheet.opened })
            verify(!toggle.checked)
            compare(Probe.received("recorder.start"), starts)
            var turnOn = findChild(sheet, "turnOnRecordingButton")
            verify(!turnOn.enabled)

            // Granted while the sheet is open: "Turn On Recording" switches on.
            Probe.grant(true, true)
            Probe.permissions.refresh()
            tryVerify(function() { return turnOn.enabled })
            mouseClick(turnOn)
            tryVerify(function() { return !sheet.visible })
            tryCompare(status, "text", "On")
            verify(toggle.checked)

            // Off pauses the recorder.
            tryVerify(function() { return toggle.enabled })
            mouseClick(toggle)
            tryCompare(status, "text", "Off")
            verify(!toggle.checked)
            tryCompare(Probe.recording, "state", "paused")
            compare(Probe.received("recorder.stop"), stops, "switching off never stops")
        }

        function test_bannerShowsWhilePausedOrStoppedAndResumes() {
            var view = createTemporaryObject(bannerView, top)
            verify(!view.visible, "unknown state: hidden")
            compare(view.implicitHeight, 0)
            Probe.pushState("recording")
            verify(!view.visible)
            Probe.pushState("stopped")
            verify(view.visible)
            verify(view.implicitHeight > 0)
            Probe.pushState("paused")
            verify(view.visible)

            // Without Accessibility the sheet opens instead.
            var starts = Probe.received("recorder.start")
            Probe.grant(false, true)
            var resume = findChild(view, "resumeButton")
            mouseClick(resume)
            var sheet = sheetOf(view)
            tryVerify(function() { return sheet.opened })
            mouseClick(findChild(sheet, "notNowButton"))
            tryVerify(function() { return !sheet.visible })
            compare(Probe.received("recorder.start"), starts)

            Probe.grant(true, true)
            mouseClick(resume)
            tryVerify(function() { return !view.visible })
            compare(Probe.recording.state, "recording")
        }

        function test_wikiSelectsPagesNotFoldersAndKeepsItsSidebarInBounds() {
            var view = createTemporaryObject(wikiView, top)
            tryVerify(function() { return view.rows.length === 3 })
            verify(findChild(view, "selectPage").visible)

            // A folder opens; it is never selected.
            var r = rowOf(view, "people")
            mouseClick(r)
            tryVerify(function() { return view.rows.length === 4 })
            compare(view.selectedPath, "")
            mouseClick(rowOf(view, "empty"))
            tryVerify(function() { return view.rows.length === 4 })
            var pages = Probe.received("roruz.getPage")

            mouseClick(rowOf(view, "home.md"))
            compare(view.selectedPath, "home.md")
            tryVerify(function() { return Probe.roruz.hasPage })
            var page = findChild(view, "wikiPage")
            verify(page.getText(0, page.length).indexOf("Home page") >= 0)
            verify(page.getText(0, page.length).indexOf("<b>") < 0)
            verify(!findChild(view, "selectPage").visible)
            // The selected row again: nothing is fetched.
            mouseClick(rowOf(view, "home.md"))
            compare(Probe.received("roruz.getPage"), pages + 1)
            mouseClick(rowOf(view, "people/ada.md"))
            tryVerify(function() { return Probe.received("roruz.getPage") === pages + 2 })
            tryVerify(function() { return page.getText(0, page.length).indexOf("Ada") >= 0 })
        }

        function test_sidebarDragIsBoundedAndShortDragsDoNothing() {
            var view = createTemporaryObject(wikiView, top)
            var handle = findChild(view, "wikiSidebarHandle")
            compare(view.shownSidebarWidth, 220)
            mousePress(handle, 4, 100)
            mouseMove(handle, 10, 100)
            compare(view.shownSidebarWidth, 220, "under 10 points no drag begins")
            mouseRelease(handle, 10, 100)
            compare(view.sidebarWidth, 220)

            mousePress(handle, 4, 100)
            mouseMove(handle, 40, 100)
            mouseMove(handle, 400, 100)
            compare(view.shownSidebarWidth, 300)
            mouseRelease(handle, 400, 100)
            compare(view.sidebarWidth, 300)
            compare(view.sidebarDrag, 0)

            handle = findChild(view, "wikiSidebarHandle")
            mousePress(handle, 4, 100)
            mouseMove(handle, -60, 100)
            mouseMove(handle, -400, 100)
            compare(view.shownSidebarWidth, 180)
            mouseRelease(handle, -400, 100)
            compare(view.sidebarWidth, 180)
        }

        function test_knowledgeTabsShowTheListsAndANewWikiEachTime() {
            var view = createTemporaryObject(knowledgeView, top)
            var wanted = 0
            view.suggestionsWanted.connect(function() { wanted += 1 })
            var wiki = null
            tryVerify(function() { wiki = findChild(view, "wikiSidebar"); return wiki !== null })
            Probe.roruz.selectPage("home.md")
            tryVerify(function() { return Probe.roruz.hasPage })

            view.tab = 1
            var header = null
            tryVerify(function() { header = findChild(view, "sectionHeader"); return header !== null })
            compare(header.text, "Scratchpad notes (0)")
            compare(findChild(view, "sectionEmpty").text, "Nothing carried between passes yet.")
            view.tab = 2
            tryVerify(function() {
                var h = findChild(view, "sectionHeader")
                return h !== null && h.text === "Suggestion list (0)"
            })
            compare(wanted, 2)

            view.suggestionsSnapshot = {
                suggestions: [{id: "s1", title: "Book the room", createdAt: "then",
                               message: "", operationPoint: "gmail", shortLabel: "",
                               updatedAt: "then",
                               state: {canRun: false, kind: "offer", phase: "shown"}}]
            }
            tryVerify(function() { return findChild(view, "sectionHeader").text === "Suggestion list (1)" })

            // Back on the wiki: no row selected, the model's page still shown.
            view.tab = 0
            var roruzView = null
            tryVerify(function() { roruzView = findChild(view, "wikiSidebar"); return roruzView !== null })
            compare(roruzView.parent.parent.selectedPath, "")
            verify(Probe.roruz.hasPage)
        }

        function test_inspectorShowsEnrichedCapturesOrWhyNot() {
            var view = createTemporaryObject(inspectorView, top)
            var list = findChild(view, "captureList")
            tryCompare(list, "count", 1)
            verify(!findChild(view, "noEnrichments").visible)
            verify(!findChild(view, "connectionBanner").visible)
            compare(view.sectionTitle, "Stopped")

            view.connectionStatus = "Connecting\u2026"
            verify(findChild(view, "connectionBanner").visible)
            compare(view.statusText, "Connecting\u2026")
            verify(!findChild(view, "noEnrichments").visible)
        }

        function test_inspectorRowsKeepTheirStateAcrossARefresh() {
            var view = createTemporaryObject(inspectorView, top)
            var list = findChild(view, "captureList")
            tryCompare(list, "count", 1)
            // The list makes the row at its next frame, which can come after the count.
            var row = null
            tryVerify(function() { row = list.itemAtIndex(0); return row !== null })
            verify(row.isExpanded, "a row starts open")
            mouseClick(findChild(row, "captureRowLabel"))
            verify(!row.isExpanded)

            // The recorder takes a new capture; the host's event refreshes the shown list.
            Probe.setCaptures(JSON.stringify([
                {id: "c0", startedAt: "a", completedAt: "b",
                 enrichment: {status: "complete", provider: "p", model: "m", generatedAt: "x",
                              denseCaption: "Reading the news"}},
                {id: "c1", startedAt: "a", completedAt: "2026-12-17T10:00:00Z",
                 enrichment: {status: "complete", provider: "p", model: "m", generatedAt: "x",
                              denseCaption: "Writing a mail"}}]))
            Probe.pushState("recording")
            tryCompare(list, "count", 2)
            // The list lays out the inserted row at its next frame.
            tryVerify(function() {
                var first = list.itemAtIndex(0)
                return first !== null && first.capture.title === "Reading the news"
            })
            verify(list.itemAtIndex(0).isExpanded, "a new row starts open")
            verify(list.itemAtIndex(1) === row, "the capture that stayed keeps its row")
            verify(!row.isExpanded, "and the row stays closed")
            compare(row.capture.title, "Writing a mail")
        }
    }
}
