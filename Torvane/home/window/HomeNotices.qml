import QtQuick
import Torvane.Messages
import Torvane.Home

// The two short-lived notices at the foot of the log, centred: the zoom badge over the undo
// bar, 8 × zoom apart and 10 × zoom above the bottom.
Column {
    id: notices

    property HomeModel model: null
    property HomeWindowState windowState: null
    property real zoom: 1
    readonly property var sizes: HomeFonts.sizes(zoom)

    spacing: sizes.noticeGap
    bottomPadding: sizes.noticeBottom

    HomeZoomBadge {
        anchors.horizontalCenter: parent.horizontalCenter
        windowState: notices.windowState
        zoom: notices.zoom
    }
    HomeUndoBar {
        anchors.horizontalCenter: parent.horizontalCenter
        model: notices.model
        windowState: notices.windowState
        zoom: notices.zoom
    }
}
