import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import KitTest

// The app's style as its controls are drawn, in the dark and the light look: the grounds are the
// theme's (never Fusion's light tooltip and menu inside the dark look), a check box's and a
// field's edges stand out from the window's ground at 3:1, a ticked box and a switch that is on
// take the accent, a switch is round, and the keyboard's ring reads on every control.
Item {
    id: root
    width: 400
    height: 300

    KitProbe { id: probe }

    Component {
        id: controls
        Rectangle {
            width: 400
            height: 300
            color: Theme.background
            property alias box: box
            property alias ticked: ticked
            property alias toggle: toggle
            property alias on: on
            property alias button: button
            property alias field: field
            CheckBox { id: box; x: 10; y: 10; text: "I agree" }
            CheckBox { id: ticked; x: 10; y: 50; text: "Ticked"; checked: true }
            Switch { id: toggle; x: 200; y: 10 }
            Switch { id: on; x: 200; y: 50; checked: true }
            Button { id: button; x: 10; y: 100; text: "Continue" }
            TextField { id: field; x: 200; y: 100; width: 150; placeholderText: "Search" }
        }
    }

    // The controls the style draws beyond the common ones, as the app's pages use them.
    Component {
        id: framed
        Rectangle {
            width: 400
            height: 300
            color: Theme.background
            property alias spin: spin
            property alias slider: slider
            property alias progress: progress
            property alias tabs: tabs
            SpinBox { id: spin; x: 10; y: 10; from: 0; to: 100; value: 50 }
            Slider { id: slider; x: 10; y: 60; width: 160; value: 0.5 }
            ProgressBar { id: progress; x: 10; y: 110; width: 160; value: 0.5 }
            TabBar {
                id: tabs
                x: 200
                y: 10
                TabButton { text: "Notes"; width: implicitWidth }
                TabButton { text: "Transcript"; width: implicitWidth }
            }
        }
    }

    // The controls the keyboard can be on, plain and drawn in the accent.
    Component {
        id: focusable
        Rectangle {
            width: 400
            height: 300
            color: Theme.background
            property alias button: button
            property alias highlighted: highlighted
            property alias box: box
            property alias ticked: ticked
            property alias toggle: toggle
            property alias on: on
            Button { id: button; x: 20; y: 10; text: "Cancel" }
            Button { id: highlighted; x: 200; y: 10; text: "Continue"; highlighted: true }
            CheckBox { id: box; x: 20; y: 60; text: "I agree" }
            CheckBox { id: ticked; x: 200; y: 60; text: "Ticked"; checked: true }
            Switch { id: toggle; x: 20; y: 110 }
            Switch { id: on; x: 200; y: 110; checked: true }
        }
    }

    // A button that opens a menu, and a field one of its items gives the keyboard to.
    Component {
        id: menuOpener
        Rectangle {
            width: 400
            height: 300
            color: Theme.background
            property alias opener: opener
            property alias menu: menu
            property alias field: field
            TextField { id: field; x: 200; y: 10; width: 150 }
            Button {
                id: opener
                x: 20
                y: 10
                text: "Options"
                onClicked: menu.popup(opener, 0, opener.height)
                Menu {
                    id: menu
                    MenuItem { text: "Sort" }
                    MenuItem { text: "Rename"; onTriggered: field.forceActiveFocus() }
                }
            }
        }
    }

    // A menu of `length` items, opened in the window's top corner.
    Component {
        id: longMenu
        Menu {
            id: menu
            property int length: 0
            y: 4
            Repeater {
                model: menu.length
                MenuItem { text: "Item " + index }
            }
        }
    }

    Component {
        id: tipped
        Rectangle {
            width: 400
            height: 300
            color: Theme.background
            property alias tip: tip
            property alias menu: menu
            ToolTip { id: tip; x: 20; y: 20; text: "A tooltip"; delay: 0; timeout: -1 }
            Menu {
                id: menu
                x: 200
                y: 20
                MenuItem { text: "Open" }
                MenuItem { text: "Close" }
            }
        }
    }

    TestCase {
        name: "AppStyle"
        when: windowShown

        function cleanup() {
            probe.setLight(false)
        }

        function channel(c) {
            return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        }
        function luminance(c) {
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        }
        function contrast(a, b) {
            const la = luminance(a)
            const lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }
        function near(a, b) {
            return Math.abs(a.r - b.r) < 0.03 && Math.abs(a.g - b.g) < 0.03
                   && Math.abs(a.b - b.b) < 0.03
        }
        // The colour of the picture at a point of `item`.
        function at(picture, view, item, x, y) {
            const p = item.mapToItem(view, x, y)
            return picture.pixel(Math.round(p.x), Math.round(p.y))
        }
        // The highest contrast against `ground` along the row of pixels across `item`'s middle.
        function strongestAcross(picture, view, item, ground) {
            let best = 1
            for (let x = 0; x < item.width; ++x)
                best = Math.max(best, contrast(at(picture, view, item, x, item.height / 2), ground))
            return best
        }

        function test_controls_data() {
            return [{tag: "dark", light: false}, {tag: "light", light: true}]
        }
        function test_controls(data) {
            probe.setLight(data.light)
            const view = createTemporaryObject(controls, root)
            verify(view)
            waitForRendering(view)
            const picture = grabImage(view)
            const ground = Theme.background

            // The unticked box: its edge reads on the ground, its inside is the field colour.
            const box = view.box.indicator
            verify(strongestAcross(picture, view, box, ground) >= 3,
                   "the box's edge reads at " + strongestAcross(picture, view, box, ground))
            verify(near(at(picture, view, box, box.width / 2, box.height / 2), Theme.field),
                   "unticked box " + at(picture, view, box, box.width / 2, box.height / 2))
            // The ticked box is the accent, its mark the text on the accent.
            const tick = view.ticked.indicator
            verify(near(at(picture, view, tick, 3, 3), Theme.accent),
                   "ticked box " + at(picture, view, tick, 3, 3))
            let mark = false
            for (let x = 0; x < tick.width; ++x)
                mark = mark || near(at(picture, view, tick, x, tick.height / 2), Theme.onAccent)
            verify(mark, "no check mark in the ticked box")
            // The label in the theme's text colour, not Fusion's.
            verify(contrast(view.box.contentItem.color, ground) >= 4.5)

            // A switch is round: its track's corner is the ground, its ends' middles its edge.
            const track = view.toggle.indicator
            verify(near(at(picture, view, track, 0, 0), ground),
                   "the track's corner " + at(picture, view, track, 0, 0))
            verify(contrast(at(picture, view, track, 0, track.height / 2), ground) >= 3,
                   "the off track's end " + at(picture, view, track, 0, track.height / 2))
            const onTrack = view.on.indicator
            verify(near(at(picture, view, onTrack, onTrack.width / 2, 2), Theme.accent),
                   "the on track " + at(picture, view, onTrack, onTrack.width / 2, 2))
            // The knob sits at the end that is on.
            verify(near(at(picture, view, onTrack, onTrack.width - onTrack.height / 2,
                           onTrack.height / 2), Theme.onAccent))
            verify(near(at(picture, view, track, track.height / 2, track.height / 2),
                        Theme.onAccent))

            // A button in the control colour; a field in the field colour with a readable edge.
            verify(near(at(picture, view, view.button, view.button.width / 2, 3), Theme.control),
                   "button " + at(picture, view, view.button, view.button.width / 2, 3))
            verify(near(at(picture, view, view.field, 8, view.field.height / 2), Theme.field))
            verify(contrast(at(picture, view, view.field, 0, view.field.height / 2), ground) >= 3,
                   "the field's edge " + at(picture, view, view.field, 0, view.field.height / 2))
        }

        // Every framed part of these controls stands out from the window's ground at 3:1 in both
        // looks (Fusion's own outline, the window colour darkened, does not in the dark look).
        function test_framedControls_data() {
            return [{tag: "dark", light: false}, {tag: "light", light: true}]
        }
        function test_framedControls(data) {
            probe.setLight(data.light)
            const view = createTemporaryObject(framed, root)
            verify(view)
            waitForRendering(view)
            const picture = grabImage(view)
            const ground = Theme.background
            const parts = [
                {name: "the spin box's edge", item: view.spin.background},
                {name: "the slider's groove", item: view.slider.background},
                {name: "the slider's knob", item: view.slider.handle},
                {name: "the progress bar's track", item: view.progress.background},
                {name: "the progress bar's fill", item: view.progress.contentItem},
                {name: "the chosen tab's mark", item: view.tabs.itemAt(0).background,
                 row: view.tabs.itemAt(0).background.height - 1},
            ]
            for (const part of parts) {
                let best = 1
                const y = part.row !== undefined ? part.row : part.item.height / 2
                for (let x = 0; x < part.item.width; ++x)
                    best = Math.max(best, contrast(at(picture, view, part.item, x, y), ground))
                verify(best >= 3, part.name + " reads at " + best.toFixed(2))
            }
            // The field colour inside, the text in the theme's colour.
            verify(near(at(picture, view, view.spin.background, 6, 3), Theme.field),
                   "the spin box's inside " + at(picture, view, view.spin.background, 6, 3))
            verify(contrast(view.spin.contentItem.color, Theme.field) >= 4.5)
            verify(contrast(view.tabs.itemAt(0).contentItem.color, ground) >= 4.5)
            // The tab that is not chosen has no mark.
            const other = view.tabs.itemAt(1).background
            verify(!near(at(picture, view, other, other.width / 2, other.height - 1), Theme.accent))
        }

        // The keyboard's ring reads as a ring around every control, also one drawn in the
        // accent: walking down from above the frame's middle, the ring's accent is
        // followed by a pixel of another colour before the control's own pixels begin (flush
        // against an accent edge the ring would only make the control look larger).
        function test_focusRings_data() {
            const rows = []
            for (const light of [false, true]) {
                for (const name of ["button", "highlighted", "box", "ticked", "toggle", "on"])
                    rows.push({tag: name + (light ? " light" : " dark"), name: name, light: light})
            }
            return rows
        }
        function test_focusRings(data) {
            probe.setLight(data.light)
            const view = createTemporaryObject(focusable, root)
            verify(view)
            const control = view[data.name]
            const frame = control instanceof Button ? control.background : control.indicator
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.visualFocus)
            waitForRendering(view)
            const picture = grabImage(view)
            const x = frame.width / 2
            let ring = false
            let apart = false
            for (let y = -8; y <= 2 && !apart; ++y) {
                const accent = near(at(picture, view, frame, x, y), Theme.accent)
                ring = ring || accent
                apart = ring && !accent
            }
            verify(ring, "no ring above " + data.name)
            verify(apart, "the ring runs into " + data.name + "'s own accent")
        }

        // A menu opened from the keyboard gives the keyboard back to its button when it closes
        // (its ring showing again), unless an item gave it to something else.
        function test_aMenuGivesTheKeyboardBack_data() {
            return [{tag: "Escape", keys: [Qt.Key_Escape], on: "opener"},
                    {tag: "an item that keeps nothing", keys: [Qt.Key_Down, Qt.Key_Return],
                     on: "opener"},
                    {tag: "an item that hands the keyboard on",
                     keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Return], on: "field"}]
        }
        function test_aMenuGivesTheKeyboardBack(data) {
            const view = createTemporaryObject(menuOpener, root)
            verify(view)
            view.opener.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => view.menu.opened)
            for (const key of data.keys)
                keyClick(key)
            tryVerify(() => !view.menu.visible)
            tryVerify(() => view[data.on].activeFocus, 3000, "the keyboard on " + data.on)
            if (data.on === "opener")
                verify(view.opener.visualFocus, "the ring shows again")
        }

        // A menu taller than its window scrolls, its indicator showing while the list moves; a
        // menu that fits never moves, and has no indicator.
        function test_aMenuTallerThanItsWindowScrollsWithItsIndicator_data() {
            return [{tag: "taller than the window", length: 30, scrolls: true},
                    {tag: "that fits", length: 3, scrolls: false}]
        }
        function test_aMenuTallerThanItsWindowScrollsWithItsIndicator(data) {
            const menu = createTemporaryObject(longMenu, root, {length: data.length})
            verify(menu)
            menu.open()
            tryVerify(() => menu.opened)
            const list = menu.contentItem
            compare(list.interactive, data.scrolls)
            const indicator = list.ScrollIndicator.vertical
            if (!data.scrolls) {
                compare(indicator, null)
                menu.close()
                return
            }
            verify(indicator, "the long menu's list has an indicator")
            compare(indicator.parent, list)
            verify(!indicator.active)
            list.flick(0, -1500)
            tryVerify(() => indicator.active, 2000, "the indicator shows while the list moves")
            tryVerify(() => list.contentY > 0)
            tryVerify(() => !list.moving, 5000)
            menu.close()
        }

        function test_popups_data() {
            return [{tag: "dark", light: false}, {tag: "light", light: true}]
        }
        function test_popups(data) {
            probe.setLight(data.light)
            const view = createTemporaryObject(tipped, root)
            verify(view)
            view.tip.open()
            view.menu.open()
            tryVerify(() => view.tip.opened && view.menu.opened, 5000)
            waitForRendering(view)
            const picture = grabImage(root)
            const tip = view.tip.background
            const tipGround = at(picture, root, tip, tip.width / 2, 2)
            verify(near(tipGround, Theme.controlBackground), "the tooltip's ground " + tipGround)
            verify(contrast(view.tip.contentItem.color, tipGround) >= 4.5)
            compare(view.tip.contentItem.textFormat, Text.PlainText)
            const menu = view.menu.background
            const menuGround = at(picture, root, menu, menu.width / 2, 2)
            verify(near(menuGround, Theme.controlBackground), "the menu's ground " + menuGround)
            verify(contrast(at(picture, root, menu, 0, menu.height / 2),
                            Theme.background) >= 3, "the menu's edge")
            const item = view.menu.itemAt(0)
            verify(contrast(item.contentItem.color, menuGround) >= 4.5)
            view.menu.close()
            view.tip.close()
        }
    }
}
