import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays

// The row under a finished or failed run: open its thread at the leading edge, and open its
// result and dismiss it at the trailing edge; each only when the card offers it.
Item {
    id: row
    objectName: "resultOverlayActions"

    property OverlayEnvironment environment: null
    property real zoom: 1
    property var openThreadAction: null
    property var openResultAction: null
    readonly property var sizes: HomeFonts.cardSizes(zoom)
    readonly property var shows: OverlayCards.resultRow(
        openThreadAction !== null, openResultAction !== null,
        environment !== null && environment.hasDismissal)

    implicitWidth: sizes.width
    // With no button the row is only its padding.
    implicitHeight: (shows.showsOpenThread || shows.showsGroup ? 36 * sizes.buttonScale : 0)
                    + 2 * sizes.optionEnds

    RowLayout {
        anchors.fill: parent
        anchors.margins: row.sizes.optionEnds
        MessageToolbar {
            visible: row.shows.showsOpenThread
            toolbarScale: row.sizes.buttonScale
            MessageToolbarButton {
                objectName: "overlayOpenThread"
                text: "Open thread"
                systemName: "bubble.left"
                tooltip: text
                tooltipOpensRight: true
                toolbarScale: row.sizes.buttonScale
                onClicked: OverlayCards.act(row.environment,
                                            "InteractionDetailOverlay.onopenthread", function() {
                                                if (row.openThreadAction)
                                                    row.openThreadAction()
                                            })
            }
        }
        Item {
            Layout.fillWidth: true
        }
        MessageToolbar {
            visible: row.shows.showsGroup
            toolbarScale: row.sizes.buttonScale
            spacing: 2 * row.sizes.buttonScale
            MessageToolbarButton {
                objectName: "overlayOpenResult"
                visible: row.shows.showsOpenResult
                text: "Open result"
                systemName: "arrow.up.right"
                tooltip: text
                toolbarScale: row.sizes.buttonScale
                onClicked: OverlayCards.act(row.environment,
                                            "InteractionDetailOverlay.onopenresult", function() {
                                                if (row.openResultAction)
                                                    row.openResultAction()
                                            })
            }
            OverlayDismissButton {
                visible: row.shows.showsDismiss
                environment: row.environment
                toolbarScale: row.sizes.buttonScale
            }
        }
    }
}
