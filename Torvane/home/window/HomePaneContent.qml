import QtQuick
import Torvane.Kit
import Torvane.Home

// One pane of the Home's split view: its header bar over its content. The header is 36 × zoom
// tall with 16 points at its sides, 8 above and `bottomPadding` below (these three do not grow
// with the zoom), and the whole strip moves the window like a title bar.
Item {
    id: pane

    property Component content
    property Component header
    property real zoom: 1
    property real bottomPadding: 0
    // Off while the pane is collapsed. Its views are made when it first shows and then kept, so
    // that a thread pane that never opened holds none of a thread's views.
    property bool shows: true
    property bool made: shows
    onShowsChanged: if (shows) made = true
    readonly property var sizes: HomeFonts.sizes(zoom)
    readonly property alias contentItem: body.item
    readonly property alias headerItem: bar.item

    clip: true

    Item {
        id: strip
        objectName: "paneHeader"
        width: parent.width
        height: 8 + pane.sizes.headerRow + pane.bottomPadding
        z: 1

        WindowDragArea { anchors.fill: parent }
        Loader {
            id: bar
            x: 16
            y: 8
            width: Math.max(0, parent.width - 32)
            height: pane.sizes.headerRow
            active: pane.made
            sourceComponent: pane.header
        }
    }
    Loader {
        id: body
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: pane.made
        sourceComponent: pane.content
    }
}
