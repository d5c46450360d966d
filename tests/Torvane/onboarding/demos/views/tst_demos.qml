import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import Torvane.Onboarding.Demos
import DemoViewsTest

// The demo kit's views: the stage's card and its fading scene, kept off the accessibility tree;
// the pointer's looks and rings; the mock window's bars; the shared pieces (lines, field, tabs,
// the looked-away blur); and the form and calendar scenes on hand-moved timers, with reduced
// motion showing their last frames.
Item {
    id: top
    width: 700
    height: 400

    Component {
        id: stageComponent
        DemoStage {
            property alias button: inner
            timers: Probe.timers()
            Button {
                id: inner
                objectName: "sceneButton"
                text: "Inside the scene"
            }
        }
    }
    Component {
        id: pointerComponent
        Item {
            width: 560
            height: 260
            property alias pointer: demoPointer
            property alias cursor: demoCursor
            DemoCursor { id: demoCursor }
            DemoPointer {
                id: demoPointer
                cursor: demoCursor
            }
        }
    }
    Component {
        id: windowComponent
        Item {
            width: 560
            height: 260
            property alias window: demoWindow
            DemoWindow {
                id: demoWindow
                title: "A long title that is centred over the dots and not moved aside for them"
                frame: Qt.rect(120, 14, 320, 236)
                Rectangle { objectName: "filler"; anchors.fill: parent; color: "transparent" }
            }
        }
    }
    Component {
        id: linesComponent
        DemoLines { width: 200 }
    }
    Component {
        id: fieldComponent
        DemoField { width: 184; height: 22 }
    }
    Component {
        id: browserComponent
        DemoBrowser {
            frame: Qt.rect(20, 10, 500, 220)
            url: "plans.example.com/q3-plan"
        }
    }
    Component {
        id: lookedComponent
        LookedAway {
            width: 166
            height: 158
            Rectangle { anchors.fill: parent; color: "white" }
            Text { anchors.centerIn: parent; text: "Balance"; font.pixelSize: 18 }
        }
    }
    Component {
        id: formComponent
        FormDemo { timers: Probe.timers() }
    }
    Component {
        id: workspaceComponent
        WorkspaceDemo { timers: Probe.timers() }
    }
    Component {
        id: chromeComponent
        ChromeDemo { timers: Probe.timers() }
    }
    Component {
        id: offLimitsComponent
        OffLimitsDemo { timers: Probe.timers() }
    }
    Component {
        id: unlockComponent
        UnlockDemo { timers: Probe.timers() }
    }

    TestCase {
        name: "DemoKit"
        when: windowShown

        function init() {
            Probe.setReduceMotion(false)
            Probe.reset()
        }
        function cleanup() {
            Probe.setReduceMotion(false)
        }

        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function findAll(item, name, out) {
            if (!item)
                return out
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }

        function test_stageCardAndFadingScene() {
            const stage = createTemporaryObject(stageComponent, top, {timing: DemoStageRunner.FirstRun})
            compare(stage.width, 560)
            compare(stage.height, 260)
            const scene = find(stage, "demoScene")
            verify(find(stage, "demoStageCard").visible, "the card shows from the start")
            compare(find(stage, "demoStageBorder").radius, 16)
            compare(scene.opacity, 0, "a fading stage shows its card, not its scene")
            verify(!scene.visible)

            const setup = createTemporaryObject(stageComponent, top)
            compare(find(setup, "demoScene").opacity, 1)
        }

        function test_stageIsOffTheAccessibilityTree() {
            const stage = createTemporaryObject(stageComponent, top)
            tryCompare(stage.button.Accessible, "ignored", true)
            compare(Probe.accessibleParts(stage), [])
        }

        // The stage's pictures, which are not on the bus, are given no accessible part to hide;
        // a part made for one later (as a read of its `Accessible` makes one, or a text that
        // changes while accessibility is on) is hidden once made.
        function test_stageHidesPartsMadeLaterAndMakesNone() {
            const stage = createTemporaryObject(stageComponent, top)
            tryCompare(stage.button.Accessible, "ignored", true)
            for (const name of ["demoStageCard", "demoScene", "demoStageBorder"]) {
                const picture = find(stage, name)
                verify(picture, name)
                verify(!Probe.hasAccessiblePart(picture), name + " has no accessible part")
            }
            const scene = find(stage, "demoScene")
            compare(scene.Accessible.name, "", "read, which makes the part")
            verify(Probe.hasAccessiblePart(scene))
            tryCompare(scene.Accessible, "ignored", true)
            compare(Probe.accessibleParts(stage), [])
        }

        function test_pointerLooksAndRings() {
            const rig = createTemporaryObject(pointerComponent, top)
            const arrow = find(rig, "demoPointerArrow")
            const mark = find(rig, "demoPointerMark")
            verify(!arrow.visible, "hidden until it moves")
            rig.cursor.reset(Qt.point(100, 50))
            rig.cursor.move(Qt.point(100, 50), 0)
            tryCompare(arrow, "opacity", 1)
            compare(Qt.point(arrow.x, arrow.y), Qt.point(100, 50), "the tip on the pointer")
            verify(!find(rig, "demoPointerBadge").visible)

            rig.pointer.look = DemoPointer.Torvane
            verify(find(rig, "demoPointerBadge").visible)
            rig.pointer.look = DemoPointer.TorvaneMark
            verify(!arrow.visible)
            verify(mark.visible)
            compare(Qt.rect(mark.x, mark.y, mark.width, mark.height), Qt.rect(94, 41, 12, 15))
        }

        function test_clickRingsCentredOnTheClick() {
            const rig = createTemporaryObject(pointerComponent, top)
            rig.cursor.reset(Qt.point(200, 120))
            rig.cursor.clicks  // the model is there before the first click
            compare(findAll(rig, "demoClickRing", []).length, 0)
            Probe.clickAt(rig.cursor)
            const rings = findAll(rig, "demoClickRing", [])
            compare(rings.length, 1)
            compare(Qt.rect(rings[0].x, rings[0].y, rings[0].width, rings[0].height),
                    Qt.rect(187, 107, 26, 26))
            Probe.advance(0.4)
            compare(findAll(rig, "demoClickRing", []).length, 0)
        }

        function test_windowBarsAndContent() {
            const rig = createTemporaryObject(windowComponent, top)
            const content = find(rig, "demoWindowContent")
            const topLeft = content.mapToItem(rig, 0, 0)
            compare(topLeft.y, 36)
            compare(topLeft.y + content.height, 250)
            compare(find(rig, "demoWindowTitleBar").height, 22)
            compare(rig.window.x, 120)
        }

        function test_linesField() {
            const none = createTemporaryObject(linesComponent, top, {widths: []})
            compare(findAll(none, "demoLine", []).length, 0)
            compare(none.height, 0)
            const two = createTemporaryObject(linesComponent, top, {widths: [1, 0.5]})
            const lines = findAll(two, "demoLine", [])
            compare(lines.length, 2)
            compare(lines[0].width, 200)
            compare(lines[1].width, 100)
            compare(lines[1].mapToItem(two, 0, 0).y - lines[0].mapToItem(two, 0, 0).y, 10)

            const focused = createTemporaryObject(fieldComponent, top, {text: "", isFocused: true})
            verify(find(focused, "demoFieldCaret").visible)
            verify(!find(focused, "demoFieldText").visible, "the caret alone")
            compare(find(focused, "demoFieldBox").border.width, 1.5)
            compare(find(focused, "demoFieldBox").border.color, Theme.accent)
            const plain = createTemporaryObject(fieldComponent, top, {text: "Today", isFocused: false})
            verify(!find(plain, "demoFieldCaret").visible)
            compare(find(plain, "demoFieldBox").border.width, 1)
        }

        function test_browserTabsAndChips_data() {
            return [
                {tag: "product product other product", product: [true, true, false, true],
                 chips: [true, false, false, true]},
                {tag: "other product", product: [false, true], chips: [false, true]},
            ]
        }
        function test_browserTabsAndChips(data) {
            const tabs = data.product.map(function(p, i) { return {title: "Tab " + i, isTorvane: p} })
            const browser = createTemporaryObject(browserComponent, top, {tabs: tabs, active: 9})
            const shown = findAll(browser, "demoTabGroup", [])
            compare(shown.map(function(chip) { return chip.visible }), data.chips)
            const all = findAll(browser, "demoTab", [])
            compare(all.length, data.product.length)
            for (let i = 0; i < all.length; ++i)
                verify(!all[i].selected, "an active index with no tab selects none")
            browser.active = 1
            verify(findAll(browser, "demoTab", [])[1].selected)
        }

        function test_lookedAway() {
            const looked = createTemporaryObject(lookedComponent, top)
            verify(!find(looked, "lookedAwayBadge").visible)
            verify(!find(looked, "lookedAwayBlur").visible)
            looked.away = true
            tryVerify(function() { return find(looked, "lookedAwayBlur").ready }, 5000)
            verify(find(looked, "lookedAwayBadge").visible)
            compare(find(looked, "lookedAwayBlur").blurs, 1)
            looked.revision++
            tryCompare(find(looked, "lookedAwayBlur"), "blurs", 2)
            looked.away = false
            verify(!find(looked, "lookedAwayBadge").visible)
            verify(!find(looked, "lookedAwayBlur").visible)

            // Outside a window the grab fails: the content stays sharp.
            const loose = createTemporaryObject(lookedComponent, null)
            loose.away = true
            verify(!find(loose, "lookedAwayBlur").ready)
            verify(find(loose, "lookedAwayContent").visible)
        }

        function test_formPass() {
            const form = createTemporaryObject(formComponent, top)
            const content = find(form, "formContent")
            const welcome = find(form, "welcomePage")
            verify(!welcome.visible)
            compare(content.y, 0)
            Probe.advance(0.6)
            tryCompare(content, "y", -396, 5000, "the form slides to its button")
            // Through the fields to the welcome page (the pass takes about 15 s).
            for (let t = 0; t < 40 && !form.sceneState.isSubmitted; t += 0.05)
                Probe.advance(0.05)
            verify(form.sceneState.isSubmitted)
            tryCompare(welcome, "opacity", 1, 5000)
            verify(!find(form, "formPage").visible)
            compare(form.sceneState.values[12], "\u1E97")
        }

        function test_formReducedMotion() {
            Probe.setReduceMotion(true)
            const form = createTemporaryObject(formComponent, top)
            tryVerify(function() { return find(form, "welcomePage").opacity === 1 })
            verify(!find(form, "formPage").visible)
            compare(Probe.pendingTimers(), 0)
        }

        function test_calendar() {
            Probe.setReduceMotion(true)
            const still = createTemporaryObject(workspaceComponent, top)
            const event = find(still, "firstDayEvent")
            tryCompare(event, "height", 90)
            compare(event.y, 24)
            verify(!find(still, "demoPointerArrow").visible, "no pointer")
            compare(find(still, "lunchEvent").height, 28)
            Probe.setReduceMotion(false)

            const calendar = createTemporaryObject(workspaceComponent, top)
            const growing = find(calendar, "firstDayEvent")
            verify(!growing.visible, "no height draws nothing")
            Probe.advance(1.95)
            tryCompare(growing, "height", 90, 5000)
            Probe.advance(1.5)
            verify(calendar.sceneState.isNamed)
            compare(Probe.pendingTimers(), 0, "it plays once")
        }

        function texts(item, out) {
            if (!item)
                return out
            if (item.text !== undefined && item.visible && typeof item.text === "string")
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts(item.children[i], out)
            return out
        }

        function test_chromeEndState() {
            Probe.setReduceMotion(true)
            const chrome = createTemporaryObject(chromeComponent, top)
            tryCompare(find(chrome, "chromeOrdered"), "opacity", 1)
            verify(!find(chrome, "chromeForm").visible, "the form gave way")
            verify(!find(chrome, "chromeDocument").visible, "the product's tab shows")
            compare(find(chrome, "chromeCardName").text, "Torvane")
            compare(find(chrome, "chromeCardTitle").text, "New hire, the \u1E97 factory")
            verify(texts(find(chrome, "chromeCard"), []).indexOf("500") < 0, "never the quantity")
            verify(!find(chrome, "demoPointerArrow").visible, "no pointer")
            compare(chrome.sceneState.focused, -1)
        }

        function test_chromeFocusFollowsTheClicks() {
            const chrome = createTemporaryObject(chromeComponent, top)
            Probe.advance(1.6)
            tryCompare(find(chrome, "chromeShop"), "opacity", 1, 5000)
            const boxes = findAll(find(chrome, "chromeForm"), "demoFieldBox", [])
            compare(boxes.length, 3)
            Probe.advance(0.6 + 0.9)
            Probe.advance(0.05)
            // One field has the focus ring, the first.
            compare(boxes[0].border.width, 1.5)
            compare(boxes[1].border.width, 1)
            compare(boxes[2].border.width, 1)
        }

        function test_offLimitsEndState() {
            Probe.setReduceMotion(true)
            const off = createTemporaryObject(offLimitsComponent, top)
            const signIn = find(off, "signInLookedAway")
            const bank = find(off, "bankLookedAway")
            tryVerify(function() { return signIn.blurred && bank.blurred }, 5000)
            for (const looked of [signIn, bank]) {
                // Only the content blurs: the looked-away layer starts below the title bar.
                const at = looked.mapToItem(looked.parent.parent, 0, 0)
                compare(at.y, 22)
                const badge = find(looked, "lookedAwayBadge")
                verify(badge.visible)
                // Centred to the whole point the anchors align on.
                fuzzyCompare(badge.x + badge.width / 2, looked.width / 2, 0.5)
                fuzzyCompare(badge.y + badge.height / 2, looked.height / 2, 0.5)
            }
            compare(find(off, "offLimitsCaret").opacity, 1)
            verify(!find(off, "offLimitsPassword").isFocused, "ten bullets: not focused")
            verify(!find(off, "demoPointerArrow").visible, "no pointer")
        }

        function test_unlockField_data() {
            return [
                {tag: "recovery", recovery: true, cut: true},
                {tag: "pairing", recovery: false, cut: false},
            ]
        }
        function test_unlockField(data) {
            const fresh = createTemporaryObject(unlockComponent, top,
                                                {usingRecoveryCode: data.recovery})
            compare(find(fresh, "unlockFieldText").horizontalAlignment, Text.AlignLeft,
                    "empty: leading")
            // The end state, as reduced motion shows it.
            Probe.setReduceMotion(true)
            const unlock = createTemporaryObject(unlockComponent, top,
                                                 {usingRecoveryCode: data.recovery})
            const text = find(unlock, "unlockFieldText")
            tryCompare(text, "text", unlock.sceneState.code)
            compare(text.horizontalAlignment, Text.AlignHCenter)
            compare(text.truncated, data.cut)
            const rows = findAll(unlock, "unlockSidebarRow", [])
            compare(rows.length, 5)
            compare(rows.filter(r => r.highlighted).length, 1)
            verify(rows[4].highlighted, "Account")
            verify(find(unlock, "unlockUnlocked").visible)
            verify(!find(unlock, "unlockDemoButton").visible)
        }

        function test_newScenesAreOffTheAccessibilityTree() {
            for (const component of [chromeComponent, offLimitsComponent, unlockComponent]) {
                const scene = createTemporaryObject(component, top)
                compare(Probe.accessibleParts(scene), [])
            }
        }
    }
}
