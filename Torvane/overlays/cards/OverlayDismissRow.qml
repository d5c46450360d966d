import QtQuick
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays

// The card's dismiss button alone at the trailing edge, in the toolbar look; nothing, taking no
// room, when the card has no dismissal.
Item {
    id: row
    objectName: "overlayDismissRow"

    property OverlayEnvironment environment: null
    property real zoom: 1
    readonly property bool shown: environment !== null && environment.hasDismissal

    visible: shown
    implicitWidth: shown ? group.implicitWidth + 12 * zoom : 0
    implicitHeight: shown ? group.implicitHeight + 2 * zoom : 0

    MessageToolbar {
        id: group
        anchors.right: parent.right
        anchors.rightMargin: 6 * row.zoom
        y: 0
        toolbarScale: row.zoom * 1.0625
        OverlayDismissButton {
            environment: row.environment
            toolbarScale: group.toolbarScale
        }
    }
}
