import QtQuick
import QtTest
import Torvane.Kit
import Torvane.Overlays
import OverlayTest

// The action bar at a card's foot under the pointer: it widens while any of it is hovered, its
// buttons under it included, and each of its controls keeps its own hover look, tooltip and
// pointer.
Item {
    id: root
    width: 600
    height: 300

    OverlayProbe { id: probe }

    Component {
        id: barComponent
        ExpandableOverlayActions {
            x: 100
            y: 100
            width: 400
            source: OverlayActionSource { offersRating: true }
            environment: OverlayEnvironment { dismissalLabel: "Close" }
            placeholder: "Reply"
            actionLabel: "Send reply"
            hasOpenResult: true
        }
    }

    TestCase {
        name: "ActionBar"
        when: windowShown

        function away() {
            mouseMove(root, 5, root.height - 5)
        }

        // Each control of the bar under the pointer: the bar (or the thread button) counts as
        // hovered, and the control shows its hover look, its tooltip and the pointing hand.
        function test_eachButtonUnderThePointer_data() {
            return [
                {tag: "open thread", control: "overlay-open-thread", thread: true},
                {tag: "useful", control: "overlay-rate-useful"},
                {tag: "open result", control: "overlay-open-result"},
                {tag: "dismiss", control: "overlay-dismiss"},
            ]
        }
        function test_eachButtonUnderThePointer(data) {
            const bar = createTemporaryObject(barComponent, root)
            const control = findChild(bar, data.control)
            tryVerify(() => control.visible && control.width > 0, 2000)
            away()
            tryVerify(() => !bar.barState.expanded, 2000)
            // Reaching the control goes over the part of the bar around it first.
            const at = control.mapToItem(root, control.width / 2, control.height / 2)
            mouseMove(root, at.x, at.y - control.height / 2 - 1)
            mouseMove(root, at.x, at.y)
            // The bar widens under the pointer, and its buttons move with it.
            const capsule = findChild(bar, "overlayActionBar")
            tryVerify(() => bar.barState.expanded, 2000, "the bar widened")
            tryCompare(capsule, "width", bar.barState.barWidth)
            mouseMove(control, control.width / 2, control.height / 2)
            const icon = control.iconItem
            tryVerify(() => icon.hovered, 2000, "the icon's hover look")
            tryVerify(() => probe.cursorShape(control) === Qt.PointingHandCursor, 2000,
                      "the pointing hand, not " + probe.cursorShape(control))
            tryVerify(() => icon.tooltipShown, 5000, "the tooltip")
            const state = bar.barState
            verify(data.thread ? state.threadHovered : state.barHovered, "the bar is hovered")
            verify(state.expanded, "the bar widened")
            away()
            tryVerify(() => !icon.hovered && !icon.tooltipShown, 2000, "the pointer left")
            tryVerify(() => !state.barHovered && !state.threadHovered, 2000)
            tryVerify(() => probe.cursorShape(control) === Qt.ArrowCursor, 2000)
        }

        // Widened by the pointer, the field shows the text beam over it and keeps the bar
        // hovered.
        function test_theWidenedFieldShowsTheTextBeam() {
            const bar = createTemporaryObject(barComponent, root)
            const capsule = findChild(bar, "overlayActionBar")
            tryVerify(() => capsule.width > 0, 2000)
            away()
            mouseMove(capsule, capsule.width / 2, capsule.height / 2)
            tryVerify(() => bar.barState.expanded && bar.barState.showsEditor, 2000, "widened")
            const editor = bar.editor
            tryVerify(() => editor.width > 20, 2000)
            mouseMove(editor, 10, editor.height / 2)
            tryVerify(() => probe.cursorShape(editor) === Qt.IBeamCursor, 2000,
                      "the text beam, not " + probe.cursorShape(editor))
            verify(bar.barState.barHovered)
            away()
            tryVerify(() => !bar.barState.barHovered, 2000)
        }
    }
}
