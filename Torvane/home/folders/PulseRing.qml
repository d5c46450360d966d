import QtQuick
import Torvane.Kit

// The ring around the new-folder button while it asks for attention: an accent outline the
// button's size that grows to 1.7 times it while it fades out, every 1.6 seconds, while it can
// be seen.
Rectangle {
    id: ring

    radius: 5
    color: "transparent"
    border.width: 1.5
    border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
    Accessible.ignored: true

    OnScreen {
        id: onScreen
        item: ring
    }
    ParallelAnimation {
        running: onScreen.shown
        loops: Animation.Infinite
        NumberAnimation { target: ring; property: "scale"; from: 1; to: 1.7; duration: 1600 }
        NumberAnimation { target: ring; property: "opacity"; from: 1; to: 0; duration: 1600 }
        onRunningChanged: if (!running) { ring.scale = 1; ring.opacity = 1 }
    }
}
