import QtQuick
import QtTest
import Torvane.Overlays
import PointerIconTest

// The pointer icon as the panel shows it: its plate at 0.7 before a sample and following the
// sample after; its width for a caption and for the reminder; its turns on the manual clock;
// and the edge its plate keeps when it lies left of the pointer.
TestCase {
    id: test
    name: "CursorAdaptiveIcon"
    width: 400
    height: 200
    visible: true
    when: windowShown

    Component {
        id: iconComponent
        CursorAdaptiveIcon {
            fontSize: 13
        }
    }

    function make(props) {
        Probe.reset()
        const base = { timers: Probe.timers(), contrast: Probe.contrast(), side: Probe.side() }
        for (const k in props)
            base[k] = props[k]
        const icon = createTemporaryObject(iconComponent, test, base)
        verify(icon)
        return icon
    }

    function plate(icon) { return findChild(icon, "plate") }

    function test_plate_follows_the_sample() {
        const icon = make({ text: "open notes" })
        compare(icon.plateOpacity, 0.7)
        compare(plate(icon).color.a.toFixed(2), "0.70")
        verify(Probe.sampleGrey(0))
        compare(icon.plateOpacity, 0.4)
        // Eased over 0.2 s.
        tryCompare(plate(icon), "shade", 0.4, 1000)
        verify(Probe.sampleGrey(255))
        fuzzyCompare(icon.plateOpacity, 0.668, 0.001)
        // Without a compositor the plate is solid.
        icon.translucent = false
        compare(plate(icon).color.a, 1)
    }

    function test_sizes() {
        const empty = make({ text: "" })
        compare(empty.width, 34)
        compare(empty.height, 26)
        const caption = make({ text: "open notes" })
        compare(caption.width, CursorIconMetrics.plateSize("OPEN NOTES", 13).width)
        compare(findChild(caption, "caption").text, "OPEN NOTES")
        compare(findChild(caption, "reminderRow").visible, false)
        const wide = make({ text: "w".repeat(80) })
        compare(wide.width, 274)
        compare(findChild(wide, "caption").truncated, true)
        const reminded = make({ text: "", reminder: "rightClick" })
        compare(reminded.width, CursorIconMetrics.reminderPlateSize(13).width)
        // Turn 0 shows the bare symbol: the plate is the caption's.
        compare(plate(reminded).width, 34)
    }

    function test_turns() {
        const icon = make({ text: "open notes", reminder: "twoFingerClick" })
        const hint = CursorIconMetrics.reminderPlateSize(13).width
        const caption = CursorIconMetrics.plateSize("OPEN NOTES", 13).width
        compare(icon.showsReminder, false)
        compare(icon.Accessible.name, "OPEN NOTES")
        Probe.advance(2799)
        compare(icon.turns, 0)
        Probe.advance(1)
        // The caption fades out while it is still the row shown; the plate moves to the reminder.
        compare(icon.isBetweenTurns, true)
        compare(icon.showsReminder, false)
        compare(plate(icon).targetWidth, hint)
        tryCompare(plate(icon), "width", hint, 2000)
        Probe.advance(300)
        compare(icon.showsReminder, true)
        compare(icon.Accessible.name, "RIGHT-CLICK TO OPEN")
        compare(findChild(icon, "reminderRow").opacity, 1)
        // And back after the next 3.1 s.
        Probe.advance(2800)
        compare(plate(icon).targetWidth, caption)
        Probe.advance(300)
        compare(icon.showsReminder, false)
        // A new gesture starts again at turn 0; a new caption does not.
        Probe.advance(2800)
        icon.text = "other"
        compare(icon.turns, 3)
        icon.reminder = "rightClick"
        compare(icon.turns, 0)
        compare(icon.isBetweenTurns, false)
    }

    function test_running_circle_stands_in_for_the_symbol() {
        const icon = make({ text: "running", isRunning: true })
        compare(findChild(icon, "runningCircle").visible, true)
        icon.isRunning = false
        compare(findChild(icon, "runningCircle").visible, false)
    }

    // A run or a reminder that comes to an icon made without one shows as one made with it.
    function test_a_run_or_a_reminder_set_later_shows_data() {
        return [{tag: "a run", set: {isRunning: true}, child: "runningCircle", advance: 0},
                {tag: "a reminder", set: {reminder: "rightClick"}, child: "reminderText",
                 advance: 3100}]
    }
    function test_a_run_or_a_reminder_set_later_shows(data) {
        const icon = make({ text: "open notes" })
        for (const k in data.set)
            icon[k] = data.set[k]
        Probe.advance(data.advance)
        const child = findChild(icon, data.child)
        verify(child, data.child + " is there")
        tryVerify(() => child.visible && child.width > 0, 1000)
        if (data.child === "reminderText") {
            compare(icon.showsReminder, true)
            compare(child.text, CursorIconMetrics.reminderText())
            compare(findChild(icon, "reminderRow").opacity, 1)
        }
    }

    function test_starts_with_the_reminder() {
        const icon = make({ text: "open notes", reminder: "rightClick", startsWithReminder: true })
        compare(icon.showsReminder, true)
    }

    function test_left_of_the_pointer_keeps_the_right_edge() {
        const icon = make({ text: "", reminder: "rightClick" })
        const hint = CursorIconMetrics.reminderPlateSize(13).width
        compare(plate(icon).x, 0)
        Probe.flip(true)
        compare(icon.isLeft, true)
        // The plate's right edge stays at the frame's right edge as its width moves.
        compare(plate(icon).x + plate(icon).width, icon.width)
        Probe.advance(2800)
        tryCompare(plate(icon), "width", hint, 2000)
        compare(plate(icon).x + plate(icon).width, icon.width)
        compare(icon.plateRect.width, hint)
    }

    // The pointer's singleton as a file outside the module reaches it, importing Qt Quick too (as
    // the sign-in tour does): under a name Qt Quick also has, Qt Quick's type would be found here
    // instead, and a compiled binding would wait for the app's forever.
    function test_the_pointer_singleton_is_the_apps_beside_qt_quick() {
        verify(["rightClick", "twoFingerClick", "cornerLeft", "cornerRight"]
               .indexOf(PointerKind.gesture) >= 0, String(PointerKind.gesture))
        compare(PointerKind.gestureText, "Right-click to open")
    }
}
