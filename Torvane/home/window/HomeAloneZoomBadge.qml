import QtQuick
import Torvane.Messages
import Torvane.Home

// The zoom badge over a pane that covers the log because the window is too narrow for both: at
// the pane's foot, 10 × zoom above its bottom, or as far above the reply composer's row when that
// row would come within reach. `footerSpan` gives that row's span measured up from the pane's
// bottom ({lower, upper}, as the message list's scroll reads it), or null while it is not on
// screen. With room beside the log the log's own notices show and this shows nothing.
Item {
    id: alone

    property real zoom: 1
    property HomeWindowState windowState: null
    property var footerSpan: null
    readonly property real pad: HomeFonts.sizes(zoom).noticeBottom
    readonly property real lift: HomeFonts.sizes(zoom).aloneBadgeLift(footerSpan, badge.height)

    objectName: "aloneBadge"
    anchors.fill: parent
    visible: !HomeThreadPane.roomBesideList

    HomeZoomBadge {
        id: badge
        objectName: "aloneZoomBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: alone.pad + alone.lift
        windowState: alone.windowState
        zoom: alone.zoom
    }
}
