import QtQuick
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Home.Folders

// A drop target of the folder sidebar over the row it covers: a folder's row ("folder"), "Other"
// ("unfiled") or "New Folder" ("newFolder"). What is dragged comes from the folder model, never
// from the drag's text, so text from other apps is refused. While a chat is dragged every target
// that takes it shows a faint dashed outline, and the one under the pointer a solid outline and
// a stronger fill; while a folder is dragged over another folder's row a mark shows where it
// would land, before the row in its top 14 points, else after it.
DropArea {
    id: zone

    property HomeFolderSidebarState sidebar: null
    property string target
    property string folderID
    property bool targeted: false
    // "top", "bottom" or "".
    property string edge: ""
    readonly property bool zoneShown: sidebar !== null && sidebar.draggingChat && sidebar.canEdit

    keys: ["text/plain;charset=utf-8", "text/plain"]

    function takes() {
        return sidebar !== null && sidebar.accepts(target, folderID)
    }
    onEntered: drag => {
        if (!takes()) {
            drag.accepted = false
            return
        }
        drag.accept(Qt.MoveAction)
        targeted = true
        edge = sidebar.folderEdge(folderID, drag.y)
    }
    onPositionChanged: drag => {
        if (!takes()) {
            drag.accepted = false
            return
        }
        const e = sidebar.folderEdge(folderID, drag.y)
        if (e !== edge)
            edge = e
        drag.accept(Qt.MoveAction)
    }
    onExited: {
        targeted = false
        edge = ""
    }
    onDropped: drop => {
        const after = edge === "bottom"
        targeted = false
        edge = ""
        if (sidebar !== null && sidebar.drop(target, folderID, after))
            drop.accept(Qt.MoveAction)
        else
            drop.accepted = false
    }

    // The drop zone.
    Rectangle {
        anchors.fill: parent
        visible: zone.zoneShown
        radius: 7
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                       zone.targeted ? 0.22 : 0.05)
        border.width: zone.targeted ? 2 : 0
        border.color: Theme.accent
    }
    Shape {
        anchors.fill: parent
        visible: zone.zoneShown && !zone.targeted
        ShapePath {
            strokeColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // In units of the stroke's width: 4 on, 3 off.
            dashPattern: [4, 3]
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            // The outline drawn inside the rounded rectangle of radius 7.
            PathSvg {
                readonly property real r: 6.5
                readonly property real w: zone.width - 0.5
                readonly property real h: zone.height - 0.5
                path: "M %1 0.5 L %2 0.5 A %3 %3 0 0 1 %4 %5 L %4 %6 A %3 %3 0 0 1 %2 %7 "
                      .arg(0.5 + r).arg(w - r).arg(r).arg(w).arg(0.5 + r).arg(h - r).arg(h)
                      + "L %1 %2 A %3 %3 0 0 1 0.5 %4 L 0.5 %5 A %3 %3 0 0 1 %6 0.5 Z"
                      .arg(0.5 + r).arg(h).arg(r).arg(h - r).arg(0.5 + r).arg(0.5 + r)
            }
        }
    }
    // Where a dragged folder would land.
    Row {
        visible: zone.sidebar !== null && zone.sidebar.draggingFolder !== "" && zone.edge !== ""
        x: 2
        width: zone.width - 2
        y: zone.edge === "top" ? -4 : zone.height - height + 4
        height: 7
        Rectangle {
            width: 7
            height: 7
            radius: 3.5
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 7
            height: 2
            color: Theme.accent
        }
    }
}
