import QtQuick
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays

// The reminder card's one button, at the trailing edge, that turns observation back on.
Item {
    id: row
    objectName: "turnOnOverlayActions"

    property OverlayEnvironment environment: null
    property real zoom: 1
    property var turnOnAction: null
    readonly property var sizes: HomeFonts.cardSizes(zoom)

    implicitWidth: sizes.width
    implicitHeight: group.implicitHeight + 2 * sizes.optionEnds

    MessageToolbar {
        id: group
        anchors.right: parent.right
        anchors.rightMargin: row.sizes.optionEnds
        y: row.sizes.optionEnds
        toolbarScale: row.sizes.buttonScale
        MessageToolbarButton {
            objectName: "overlayTurnOn"
            text: "Turn on Torvane"
            systemName: "checkmark"
            tooltip: text
            toolbarScale: row.sizes.buttonScale
            onClicked: OverlayCards.act(row.environment, "TurnOnOverlayActions.turn_on",
                                        function() {
                                            if (row.turnOnAction)
                                                row.turnOnAction()
                                        })
        }
    }
}
