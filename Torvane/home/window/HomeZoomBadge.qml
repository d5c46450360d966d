import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// The zoom badge: after each zoom change it tells the new zoom for two seconds (from the last of
// a quick series), stays while the pointer rests on it, and offers "Reset" while the zoom is not
// 100 %. A badge that comes on screen within two seconds of a change shows only what is left.
Item {
    id: badge

    property real zoom: HomeZoom.scale
    // Runs "Reset" as the user's action.
    property HomeWindowState windowState: null
    property bool shown: false
    readonly property bool visibleNow: shown || hovered
    // Set by the capsule while it is made: the pointer on it, and its fade not yet out.
    property bool hovered: false
    property bool fading: false

    implicitWidth: notice.item ? notice.item.implicitWidth : 0
    implicitHeight: notice.item ? notice.item.implicitHeight : 0

    function restart() {
        hide.stop()
        const remaining = HomeZoom.badgeRemaining()
        if (remaining <= 0)
            return
        shown = true
        hide.interval = remaining * 1000
        hide.start()
    }

    Timer {
        id: hide
        onTriggered: badge.shown = false
    }
    Connections {
        target: HomeZoom
        function onChangedAtChanged() { badge.restart() }
    }
    Component.onCompleted: restart()

    // Made while the badge shows or fades: its state (shown, the timer) is the badge's own.
    Loader {
        id: notice
        anchors.horizontalCenter: parent.horizontalCenter
        active: badge.visibleNow || badge.fading
        sourceComponent: HomeNotice {
            // Made at 0 and raised once complete, so that the fade-in runs as it did.
            property bool made: false
            objectName: "zoomBadge"
            alignment: Qt.AlignBaseline
            visible: opacity > 0
            opacity: made && badge.visibleNow ? 1 : 0
            Component.onCompleted: made = true
            onOpacityChanged: badge.fading = opacity > 0
            Behavior on opacity {
                NumberAnimation {
                    duration: MotionPreference.reduceMotion ? 0 : 150
                    easing.type: Easing.OutCubic
                }
            }
            HoverHandler {
                onHoveredChanged: badge.hovered = hovered
            }

            Row {
                spacing: 6
                leftPadding: -HomeFonts.sizes(badge.zoom).zoomGlassNudge
                Accessible.role: Accessible.StaticText
                Accessible.name: "Zoom " + Math.round(HomeZoom.scale * 100) + " percent"
                SymbolImage {
                    name: "magnifyingglass"
                    pointSize: HomeFonts.pixelSize("body", badge.zoom)
                    color: Theme.secondary
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Text {
                    objectName: "zoomPercent"
                    textFormat: Text.PlainText
                    text: Math.round(HomeZoom.scale * 100).toLocaleString(Qt.locale(), "f", 0) + "%"
                    font: HomeFonts.font("body", badge.zoom)
                    color: Theme.foreground
                    Accessible.ignored: true
                }
            }
            HomeNoticeAction {
                objectName: "zoomReset"
                visible: HomeZoom.scale !== 1
                text: "Reset"
                zoom: badge.zoom
                onClicked: badge.windowState ? badge.windowState.resetZoom() : HomeZoom.reset()
            }
        }
    }
}
