import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import Torvane.Settings.Experiments
import ExperimentsTest

Item {
    id: top
    width: 760
    height: 900

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Component {
        id: pageView
        InteractionPlaygroundView {
            anchors.fill: parent
            session: Probe.session
            hub: Probe
        }
    }

    TestCase {
        id: test
        name: "ExperimentsViews"
        when: windowShown

        property var page: null

        function open(scenario) {
            Probe.start(scenario || "{}")
            page = createTemporaryObject(pageView, top)
            verify(page)
            waitForRendering(page)
            return page
        }
        function child(name) {
            const c = findChild(page, name)
            verify(c, "no " + name)
            return c
        }
        function openSection(name) {
            clickRow(child(name + "Disclosure"))
        }
        // A click on a disclosure row, anywhere on it: it opens.
        function clickRow(row) {
            const was = row.expanded
            // The rows of a section just opened are laid out first.
            waitForRendering(page)
            mouseClick(row, row.width / 2, row.height / 2)
            tryVerify(function() { return row.expanded !== was }, 5000,
                      row.objectName + " at " + row.mapToItem(top, 0, 0) + " " + row.width + "x" + row.height)
        }
        function count(list, text) {
            return list.filter(function(a) { return a === text }).length
        }
        function visibleRows(prefix) {
            const block = child("moreBlock")
            let n = 0
            for (let i = 0; i < block.children.length; ++i) {
                const c = block.children[i]
                if (c.visible && c.objectName.indexOf(prefix) === 0)
                    ++n
            }
            return n
        }

        function test_sectionsStartClosedOnEachVisitAndOpenOnTheirOwn() {
            open()
            for (const s of ["justInTime", "alwaysOn", "home", "testing"])
                compare(child(s + "Disclosure").expanded, false, s)
            openSection("alwaysOn")
            verify(page.showsAlwaysOn)
            verify(!page.showsJustInTime && !page.showsHome && !page.showsTesting)
            // The always-on switch works whether its section is open or not.
            page.destroy()
            page = createTemporaryObject(pageView, top)
            waitForRendering(page)
            verify(!page.showsAlwaysOn)
            compare(child("alwaysOnDisclosure").Accessible.description.indexOf("Collapsed"), 0)
        }

        function test_locationPickerRecordsItsValueAndTheAlwaysOnSwitchFollowsTheMode() {
            open()
            const play = page.model
            const picker = child("locationPicker")
            const alwaysOn = child("alwaysOnSwitch")
            compare(picker.shownLabel, "In Ask anywhere")
            // In the list mode the switch is the background asks, on by default.
            verify(alwaysOn.checked)
            compare(play.alwaysOnHelp, "Right now keeps up as you work, not only on Alt twice")
            alwaysOn.flip(false)
            compare(Probe.session.justInTime.asksInBackground, false)
            compare(Probe.stored("justInTime.rightNow.asksInBackground"), "false")
            compare(Probe.ambient.isOn, false)
            // In situ: the switch shows the ambient marks (off), with the other help.
            picker.picked("window")
            compare(Probe.stored("experiments.justInTimeShows"), "window")
            compare(picker.shownLabel, "In situ")
            compare(alwaysOn.checked, false)
            compare(play.alwaysOnHelp, "Marks appear on the window as you work, not only on Alt twice")
            alwaysOn.flip(true)
            compare(Probe.ambient.isOn, true)
            compare(Probe.session.justInTime.asksInBackground, false, "not copied across")
            // The version's own mode clears the override and its key.
            picker.picked("list")
            compare(Probe.stored("experiments.justInTimeShows"), "(none)")
            compare(alwaysOn.checked, false)
            const shows = Probe.sent("ui_action", ["controlId", "value"])
                .filter(function(e) { return e.indexOf("experiments.justInTimeShows") >= 0 })
            compare(shows, ['{"controlId":"experiments.justInTimeShows","value":"window"}',
                            '{"controlId":"experiments.justInTimeShows","value":"list"}'])
            const flips = Probe.sent("ui_action", ["controlId", "enabled"])
                .filter(function(e) { return e.indexOf("experiments.ambient") >= 0 })
            compare(flips, ['{"controlId":"experiments.ambient","enabled":false}',
                            '{"controlId":"experiments.ambient","enabled":true}'])
        }

        function test_markOptionsNameTheModelOnceAnAskReportsItAndThePairsAreIndependent() {
            open('{"suggestions": {"justInTime": {"answers": [{"suggestions": [], '
                 + '"debug": {"answer": "", "context": "", "model": "tiny-3", "prompt": ""}}]}}}')
            openSection("justInTime")
            const glow = child("glowSwitch")
            verify(glow.checked)
            glow.flip(false)
            compare(Probe.session.justInTime.glowsOnAsk, false)
            verify(count(Probe.actions(), "justInTime.glowsOnAsk") === 1)
            const reasoning = child("askedMarkOptionsReasoning")
            const style = child("askedMarkOptionsStyle")
            compare(reasoning.choices.map(function(c) { return c.label }),
                    ["None", "Low", "Medium", "High"])
            compare(style.choices.map(function(c) { return c.label }),
                    ["Highlighter", "Underline", "Squiggle", "Region glow", "Margin bar", "Dot"])
            compare(reasoning.shownLabel, "Low")
            compare(style.shownLabel, "Highlighter")
            compare(page.model.reasoningLine, "For the model, shown after the first ask")
            Probe.ask()
            tryCompare(page.model, "reasoningLine", "For tiny-3", 10000)
            reasoning.picked("high")
            style.picked("dot")
            compare(Probe.stored("justInTime.marks.askedReasoning"), "high")
            compare(Probe.stored("ambientMarks.v2.askedStyle"), "dot")
            // The always-on pair keeps its own values.
            openSection("alwaysOn")
            compare(child("ambientMarkOptionsReasoning").shownLabel, "None")
            compare(child("ambientMarkOptionsStyle").shownLabel, "Underline")
            child("ambientMarkOptionsStyle").picked("glow")
            compare(Probe.ambient.askedStyle, "dot")
            compare(Probe.session.justInTime.askedReasoning, "high")
            compare(Probe.session.justInTime.ambientReasoning, "none")
        }

        function test_alwaysOnRowsFollowTheirSwitchesAndTheStyle() {
            open()
            openSection("alwaysOn")
            const more = child("moreSettings")
            verify(!more.expanded)
            verify(!child("moreBlock").visible)
            clickRow(more)
            verify(child("moreBlock").visible)
            // Underline, both listeners and swipe-away on: ten rows and the pad.
            compare(visibleRows("moreRow_"), 10)
            verify(child("padLoader").active)
            for (const key of ["listensDwell", "listensActivity", "swipeAway"])
                Probe.ambient[key] = false
            compare(visibleRows("moreRow_"), 6)
            verify(!child("padLoader").active)
            // Weight shows for every style but the highlighter and the glow.
            const cases = [["underline", true], ["squiggle", true], ["marginBar", true],
                           ["dot", true], ["highlighter", false], ["glow", false]]
            for (const c of cases) {
                Probe.ambient.style = c[0]
                compare(child("moreRow_weight").visible, c[1], c[0])
            }
            // Values in the locale with their units.
            compare(child("moreRow_swipeSpeed").visible, false)
            Probe.ambient.swipeAway = true
            Probe.ambient.listensDwell = true
            Probe.ambient.listensActivity = true
            compare(page.model.sliderText(Probe.ambient.swipeSpeed, "pt/s"), "2,000 pt/s")
            compare(page.model.sliderText(Probe.ambient.dwellLinger, "s"), "1.5 s")
            compare(page.model.sliderText(0.05, ""), "0.05")
            // A move lands on the range and its steps, and is stored at once.
            const sliders = []
            function collect(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c instanceof Slider)
                        sliders.push(c)
                    collect(c)
                }
            }
            collect(child("moreRow_strength"))
            collect(child("moreRow_activityLinger"))
            compare(sliders.length, 2)
            sliders[0].value = 0.01
            compare(Probe.ambient.strength, 0.1)
            sliders[0].value = 1
            compare(Probe.ambient.strength, 1)
            compare(Probe.stored("ambientMarks.v2.strength"), "1")
            sliders[1].value = 37.4
            compare(Probe.ambient.activityLinger, 37)
            // "More settings" starts closed each time the section opens.
            clickRow(child("alwaysOnDisclosure"))
            clickRow(child("alwaysOnDisclosure"))
            tryVerify(function() { return findChild(page, "moreSettings") && !findChild(page, "moreSettings").expanded })
        }

        // A drag stores each step at once and writes the preferences file once, at the release;
        // a key step, with no press around it, writes the file at once. The same holds for the
        // pane's sliders.
        function test_aSlidersDragWritesThePreferencesFileOnceAtItsRelease() {
            open()
            tryVerify(function() { return page.model.homeUsable }, 10000)
            openSection("alwaysOn")
            clickRow(child("moreSettings"))
            Probe.ambient.swipeAway = true
            waitForRendering(page)
            function sliderOf(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c instanceof Slider)
                        return c
                    const inner = sliderOf(c)
                    if (inner)
                        return inner
                }
                return null
            }
            openSection("home")
            waitForRendering(page)
            const cases = [
                [sliderOf(child("moreRow_swipeSpeed")), function() { return Probe.ambient.swipeSpeed }],
                [sliderOf(child("minWidthSlider")), function() { return Probe.pane.minWidth }],
            ]
            for (const c of cases) {
                const slider = c[0]
                verify(slider)
                const syncs = Probe.syncs()
                // A drag: pressed, moved through steps, let go.
                slider.pressed = true
                for (let i = 1; i <= 8; ++i)
                    slider.value = slider.from + i * (slider.to - slider.from) / 10
                // Stored at once, on the slider's steps.
                verify(Math.abs(c[1]() - (slider.from + 8 * (slider.to - slider.from) / 10))
                       <= slider.stepSize / 2 + 1e-9, c[1]())
                compare(Probe.syncs(), syncs, "no file write during the drag")
                slider.pressed = false
                compare(Probe.syncs(), syncs + 1, "one write at the release")
                // A move without a press (a key, the bus) is written at once.
                slider.value = slider.from
                compare(c[1](), slider.from)
                compare(Probe.syncs(), syncs + 2, "written at once")
            }
        }

        function test_whatItsDoingCountsTheMarksAndTheirPageDrawnOnes() {
            open()
            openSection("alwaysOn")
            compare(page.model.lastAsk, "None yet")
            compare(child("lastAskRowValue").text, "None yet")
            compare(page.model.markedCount, "0")
            Probe.mark(3, 1)
            compare(page.model.markedCount, "3 (1 drawn by the page)")
            compare(page.model.marked.length, 3)
            compare(page.model.marked[0].quote, "\u201cquote 0\u201d \u00b7 drawn by the page")
            compare(page.model.marked[1].quote, "\u201cquote 1\u201d")
        }

        // "Last ask" follows the model's record while the section stays open: "Asking…" as an
        // ask starts, then how it ended, on one line at the row's end, whole on the bus.
        function test_lastAskFollowsEachAskWithoutReopening_data() {
            return [
                {tag: "answered",
                 scenario: '{"suggestions": {"justInTime": {"answers": [{"suggestions": []}]}}}',
                 holds: [" \u00b7 asked the model about 0 pieces of text: 0 to mark, in "]},
                {tag: "failed",
                 scenario: '{"suggestions": {"justInTime": {"refuse": "The model is busy, and '
                           + 'this failure is told at such length that it cannot fit the row"}}}',
                 holds: [" \u00b7 failed: ", "The model is busy"]},
            ]
        }
        function test_lastAskFollowsEachAskWithoutReopening(data) {
            open(data.scenario)
            openSection("alwaysOn")
            const row = child("lastAskRow")
            const value = child("lastAskRowValue")
            compare(value.text, "None yet")
            Probe.ask()
            compare(page.model.lastAsk, "Asking\u2026")
            compare(value.text, "Asking\u2026")
            tryVerify(function() { return value.text !== "Asking\u2026" }, 10000)
            for (const part of data.holds)
                verify(value.text.indexOf(part) > 0, value.text)
            compare(value.text, Probe.session.justInTime.lastAsk)
            compare(value.Accessible.name, "Last ask: " + value.text)
            waitForRendering(page)
            compare(value.lineCount, 1)
            verify(value.x + value.width <= row.width + 0.5, "inside the row")
        }

        function test_homeOptionsShowTheModelsValuesAndClampTheirSliders() {
            open()
            tryVerify(function() { return page.model.homeUsable }, 10000)
            openSection("home")
            compare(child("palettePicker").shownLabel, "Earth")
            compare(page.model.percentText(Probe.pane.fraction), "50%")
            compare(page.model.pointsText(Probe.pane.minWidth), "400 pt")
            const cases = [[250, "250 pt"], [412.7, "412 pt"]]
            for (const c of cases) {
                Probe.pane.minWidth = c[0]
                compare(child("minWidthSlider").valueText, c[1])
            }
            // The slider cannot reach 250; it did not write its own end over the model's value.
            compare(Probe.pane.minWidth, 412.7)
            Probe.pane.fraction = 0.9
            compare(child("fractionSlider").valueText, "90%")
            child("palettePicker").picked("nord")
            compare(page.model.palette, "nord")
        }

        function test_homeSwitchReportsOnlyWhatTheModelDid() {
            open()
            const sw = child("homeSwitch")
            tryVerify(function() { return page.model.homeUsable }, 10000)
            verify(sw.enabled)
            const before = Probe.received("homeFolders.act")
            sw.flip(!sw.checked)
            tryVerify(function() { return Probe.received("homeFolders.act") === before + 1 }, 10000)
            compare(Probe.sent("home_organization_enabled", ["value"]).length, 1)
        }

        function test_folderModeRowsAndTheFirstRunNote() {
            open()
            tryVerify(function() { return page.model.homeUsable }, 10000)
            openSection("home")
            compare(child("organizerRow").visible, false, "manual: three rows")
            compare(page.model.dueNote, "Counted when the app launches, with folders on.")
            // Auto without a sorted book starts one and records it; the picker stays on Manual.
            // A press picks, though it has toggled the button itself by then (the keyboard's
            // space, as the bus's press is).
            child("mode_auto").forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(function() { return Probe.received("homeFolders.act") >= 1 }, 10000)
            compare(Probe.sent("home_organization_folder_mode", ["value"]), ['{"value":"auto"}'])
            compare(page.model.folderMode, "manual")
            verify(child("mode_manual").highlighted)
            // Checked by the mode alone: a press on the chosen one keeps it, and the other's
            // press does not check it while the mode stays.
            verify(child("mode_manual").checked && !child("mode_auto").checked)
            mouseClick(child("mode_manual"))
            verify(child("mode_manual").checked && !child("mode_auto").checked)
            // The stepper's range and steps.
            page.model.setThreshold(503)
            compare(page.model.threshold, 500)
            page.model.setThreshold(-5)
            compare(page.model.threshold, 0)
        }

        function test_startOfDayShowsItsWaitThenItsLineAndTheFailureReEnablesIt() {
            open('{"suggestions": {"refuse": {"suggestions.startMorningBrief": "Not today"}}}')
            openSection("testing")
            const day = child("startDayButton")
            compare(day.text, "Start my day")
            day.clicked()
            compare(day.text, "Starting\u2026")
            verify(!day.enabled)
            compare(page.model.dayLine, "Starting today\u2019s brief\u2026")
            tryCompare(page.model, "dayLine", "Couldn\u2019t start the day: Not today", 10000)
            verify(day.enabled)
            compare(count(Probe.actions(), "InteractionPlaygroundView.start_day"), 1)
        }

        function test_triggerWaitsForASuggestionAndTryInSitu() {
            open()
            openSection("testing")
            const trigger = child("triggerButton")
            verify(!trigger.enabled)
            Probe.showSuggestion()
            tryVerify(function() { return trigger.enabled }, 10000)
            trigger.clicked()
            compare(count(Probe.actions(), "InteractionPlaygroundView.trigger_latest_suggestion"), 1)
            // Two presses within the wait: one wait.
            const tryButton = child("tryInSituButton")
            verify(tryButton.enabled)
            const waits = Probe.pendingWaits()
            tryButton.clicked()
            tryButton.clicked()
            compare(Probe.pendingWaits(), waits + 1)
            compare(count(Probe.actions(), "JustInTime.inSitu.try"), 2)
        }

        function test_replaySetupShowsARefusedFirstRunAndStartWalkthroughIsAReplayWhenCompleted() {
            open('{"suggestions": {"refuse": {"suggestions.replayFirstRun": "No slow run now"}}}')
            openSection("testing")
            compare(page.model.setupLine, "Walkthrough not completed")
            child("startWalkthroughButton").clicked()
            const runs = Probe.sent("onboarding_started", ["entryPoint", "isReplay"])
            compare(runs[runs.length - 1], '{"entryPoint":"settings","isReplay":false}')
            child("replaySetupButton").clicked()
            tryCompare(page.model, "setupLine",
                       "Couldn\u2019t replay the first run: No slow run now", 10000)
            verify(page.model.setupFailed)
        }

        // Each section open, light and dark, and the pad in the middle of a pass, in
        // build/screenshots/experiments-*.png.
        function test_pictures() {
            for (const dark of [false, true]) {
                Probe.setDark(dark)
                open()
                tryVerify(function() { return page.model.homeUsable }, 10000)
                for (const s of ["justInTime", "alwaysOn", "home", "testing"]) {
                    openSection(s)
                    if (s === "alwaysOn")
                        clickRow(child("moreSettings"))
                    waitForRendering(page)
                    grabImage(top).save(Probe.picturePath(
                        "experiments-" + s + "-" + (dark ? "dark" : "light")))
                    clickRow(child(s + "Disclosure"))
                }
            }
            Probe.setDark(false)
            // The pad mid-pass: the pointer moving across the mark, slower than the threshold.
            open()
            openSection("alwaysOn")
            clickRow(child("moreSettings"))
            const area = child("swipePadArea")
            page.contentItem.contentY = area.mapToItem(page.contentItem.contentItem, 0, 0).y - 200
            waitForRendering(page)
            const pad = child("swipePad").pad
            const y = pad.mark.y + pad.mark.height / 2
            for (let x = pad.mark.x - 40; x < pad.mark.x + 60; x += 10) {
                Probe.passPad(0.01)
                mouseMove(area, x, y)
            }
            verify(pad.now > 0)
            verify(!pad.gone)
            waitForRendering(page)
            grabImage(top).save(Probe.picturePath("experiments-pad-midpass"))
        }
    }
}
