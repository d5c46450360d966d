import QtQuick
import Torvane.Shell

// The header band: the product mark at 40 points, 17.2 points below the window's top edge.
Item {
    id: root
    // Content below the header keeps this much clearance.
    readonly property real bottomClearance: 97.2
    // How far the sign-in controls sit from the bottom edge.
    readonly property real buttonInset: 40

    IntroAnimation {
        anchors.left: parent.left
        anchors.right: parent.right
        y: 17.2
        height: 80
        pointSize: 40
    }
}
