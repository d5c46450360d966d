import QtQuick
import QtTest
import Torvane.Onboarding.Anchors
import AnchorViewsTest

// A mark placed from QML: it fills the view it stands behind, lets presses through to it, is
// found under its target as the view moves and changes, and leaves the registry with its view.
Item {
    id: root
    width: 400
    height: 300

    Rectangle {
        id: view
        x: 40
        y: 30
        width: 120
        height: 50
        property int presses: 0
        property var mark: FirstSuggestionTargets.dockRow("row-1")
        FirstSuggestionAnchor {
            id: anchor
            target: view.mark
        }
        MouseArea {
            anchors.fill: parent
            onPressed: view.presses++
        }
    }

    Component {
        id: made
        Item {
            width: 10
            height: 10
            FirstSuggestionAnchor { target: FirstSuggestionTargets.askHome() }
        }
    }

    TestCase {
        name: "FirstSuggestionAnchor"
        when: windowShown

        function test_fillsItsViewAndLetsPressesThrough() {
            compare(anchor.width, 120)
            compare(anchor.height, 50)
            view.width = 200
            compare(anchor.width, 200)
            view.width = 120
            mouseClick(view, 10, 10)
            compare(view.presses, 1)
        }

        function test_isFoundUnderItsTarget() {
            const origin = root.mapToGlobal(0, 0)
            let f = Registry.frame(FirstSuggestionTargets.dockRow("row-1"))
            compare(f.x, origin.x + 40)
            compare(f.y, origin.y + 30)
            compare(f.width, 120)
            view.x = 60
            f = Registry.frame(FirstSuggestionTargets.dockRow("row-1"))
            compare(f.x, origin.x + 60)
            view.visible = false
            compare(Registry.frame(FirstSuggestionTargets.dockRow("row-1")).width, 0)
            view.visible = true
            view.mark = FirstSuggestionTargets.dockRow("row-2")
            compare(Registry.frame(FirstSuggestionTargets.dockRow("row-1")).width, 0)
            compare(Registry.frame(FirstSuggestionTargets.dockRow("row-2")).width, 120)
            view.mark = undefined
            compare(Registry.frame(FirstSuggestionTargets.dockRow("row-2")).width, 0)
            verify(FirstSuggestionTargets.same(undefined, anchor.target))
            view.mark = FirstSuggestionTargets.dockRow("row-1")
            verify(Registry.contains(view))
        }

        function test_leavesWithItsView() {
            const before = Registry.entries()
            const item = createTemporaryObject(made, root)
            compare(Registry.entries(), before + 1)
            verify(Registry.frame(FirstSuggestionTargets.askHome()).width > 0)
            item.destroy()
            wait(0)
            compare(Registry.entries(), before)
        }
    }
}
