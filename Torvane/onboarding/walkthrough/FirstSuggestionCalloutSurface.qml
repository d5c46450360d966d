import QtQuick
import Torvane.Kit

// The rounded surface of the walkthrough's callouts, round buttons and notices: the app's window
// surface at radius 18 with the kit's painted shadow under it; the accent colour over it for an
// accent surface; a white edge inside it (fainter and thinner on the accent).
Item {
    id: surface

    property bool accent: false
    readonly property real cornerRadius: 18

    SoftShadow {
        anchors.fill: parent
        cornerRadius: surface.cornerRadius
        blurRadius: 6
        offsetY: 1
        strength: 0.25
    }
    AppSurface {
        anchors.fill: parent
        cornerRadius: surface.cornerRadius
        border.width: 0
    }
    Rectangle {
        anchors.fill: parent
        radius: surface.cornerRadius
        color: surface.accent ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.9)
                              : "transparent"
        border.width: surface.accent ? 1 : 1.5
        border.color: Qt.rgba(1, 1, 1, surface.accent ? 0.25 : 0.86)
    }
}
