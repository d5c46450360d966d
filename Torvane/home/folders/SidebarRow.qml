import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import "SidebarRowKeys.js" as SidebarRowKeys

// A row of the folder sidebar for a place, a folder, "Other" or the new-folder drop row: its
// content in a line, 28 × zoom high with 6 points at each end, on a rounded fill while it is
// the place shown (10 %) or under the pointer (5 %). A click anywhere in it runs it; it has no
// pressed look. Tab reaches it (a click leaves the keyboard where it was), Return or Space runs
// it, and Up and Down move the keyboard to the row above or below, as in a list; the focused
// row has the accent's ring. Screen readers meet it as a button named `title`.
Item {
    id: row

    property string title
    property bool selected: false
    property real zoom: 1
    readonly property bool hovered: hover.hovered
    default property alias content: line.data

    signal activated()

    implicitHeight: 28 * zoom
    implicitWidth: line.implicitWidth + 12

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: row.activated()

    activeFocusOnTab: true
    // The Home's keys leave the arrows and Return to a row that has the keyboard.
    readonly property bool answersListKeys: true
    Keys.onReturnPressed: row.activated()
    Keys.onEnterPressed: row.activated()
    Keys.onSpacePressed: row.activated()
    Keys.onUpPressed: SidebarRowKeys.moveFocus(row, false)
    Keys.onDownPressed: SidebarRowKeys.moveFocus(row, true)

    readonly property bool isSidebarRow: true

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: Theme.foreground
        opacity: row.selected ? 0.10 : row.hovered ? 0.05 : 0
    }
    FocusRing {
        objectName: "sidebarRowFocusRing"
        outset: 0
        radius: 7
        shown: row.activeFocus
    }
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 6
    }
    HoverHandler { id: hover }
    // Beneath the content: a control in the row (a chevron, a menu) takes its own clicks.
    MouseArea {
        anchors.fill: parent
        z: -1
        onClicked: row.activated()
    }
}
