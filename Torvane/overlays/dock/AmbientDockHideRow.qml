import QtQuick
import Torvane.Kit
import Torvane.Overlays

// The rail's far-end row, "Hide dock" with the shortcut that shows and hides the dock, which
// hides the dock when pressed. Always laid out; while the model does not show it, it is
// transparent and off the accessibility tree, and the rail's surface cuts it off.
AmbientDockRailRow {
    id: hide
    objectName: "dockHideRow"

    readonly property AmbientDockModel dock: rail ? rail.model : null

    label: "Hide dock"
    shortcut: rail ? rail.state.hideShortcut : ""
    weight: Font.Medium
    reach: rail ? AmbientDockRail.reach(rail.isLeft, rail.isTop, 0, 4)
                : ({top: 0, left: 0, bottom: 0, right: 0})
    // Its light spans the surface's far end, corners and all.
    lightCorners: rail && rail.isTop ? {topLeft: 0, topRight: 0, bottomRight: 18, bottomLeft: 18}
                                     : {topLeft: 18, topRight: 18, bottomRight: 0, bottomLeft: 0}
    opacity: rail && rail.showsHideRow ? 1 : 0
    Accessible.name: "Hide dock"
    Accessible.description: rail ? rail.state.hideHint : ""
    Accessible.ignored: !(rail && rail.showsHideRow)

    onHoveredChanged: if (hovered && dock) dock.pointerLeftDock()
    onClicked: if (dock) dock.toggle("dock_button")

    // A short bar, the hide mark.
    Rectangle {
        objectName: "hideMark"
        anchors.centerIn: parent
        width: 12
        height: 3
        radius: 1.5
        color: Theme.foreground
    }
}
