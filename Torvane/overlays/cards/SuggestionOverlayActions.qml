import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The row under a live suggestion: open its chat at the leading edge, and run it and dismiss it
// at the trailing edge. While the suggestion still waits for its access (whose prompt is in the
// card's text) the row is the dismiss row alone; while the run starts a spinner stands in the
// run button's place and the button cannot be pressed.
Item {
    id: row
    objectName: "suggestionOverlayActions"

    property OverlayEnvironment environment: null
    property real zoom: 1
    // "checkAccess", "checkingAccess", "grantAccess", "execute" or "executing".
    property string suggestionAction: "checkAccess"
    // Runs the suggestion.
    property var acceptAction: null
    // Opens its chat; without it there is no such button.
    property var openChatAction: null
    readonly property var sizes: HomeFonts.cardSizes(zoom)
    readonly property var shows: OverlayCards.suggestionRow(
        suggestionAction, openChatAction !== null,
        environment !== null && environment.hasDismissal)

    implicitWidth: sizes.width
    implicitHeight: shows.dismissOnly ? (dismissRow.item ? dismissRow.item.implicitHeight : 0)
                                      : group.implicitHeight + 2 * sizes.optionEnds

    // Made only while it is the row, so the card never holds a second, hidden dismiss button.
    Loader {
        id: dismissRow
        active: row.shows.dismissOnly
        width: row.width
        sourceComponent: OverlayDismissRow {
            environment: row.environment
            zoom: row.zoom
        }
    }
    RowLayout {
        visible: !row.shows.dismissOnly
        anchors.fill: parent
        anchors.margins: row.sizes.optionEnds
        MessageToolbar {
            visible: row.shows.showsOpenChat
            toolbarScale: row.sizes.buttonScale
            MessageToolbarButton {
                objectName: "overlayOpenChat"
                text: "Open chat"
                systemName: "bubble.left"
                tooltip: text
                tooltipOpensRight: true
                toolbarScale: row.sizes.buttonScale
                onClicked: OverlayCards.act(row.environment, "InteractionDetailOverlay.onopenchat",
                                            function() {
                                                if (row.openChatAction)
                                                    row.openChatAction()
                                            })
            }
        }
        Item {
            Layout.fillWidth: true
        }
        MessageToolbar {
            id: group
            toolbarScale: row.sizes.buttonScale
            spacing: 2 * row.sizes.buttonScale
            MessageToolbarButton {
                id: run
                objectName: "overlayRunSuggestion"
                text: "Run suggestion"
                systemName: "checkmark"
                tooltip: text
                toolbarScale: row.sizes.buttonScale
                enabled: row.shows.runEnabled
                iconItem.visible: !row.shows.runSpins
                onClicked: OverlayCards.act(row.environment, "InteractionDetailOverlay.onaccept",
                                            function() {
                                                if (row.acceptAction)
                                                    row.acceptAction()
                                            })
                // The run action as the walkthrough and the card's collapse find it.
                FirstSuggestionAnchor {
                    target: row.environment && row.environment.walkthroughSurface !== ""
                            ? FirstSuggestionTargets.run(row.environment.walkthroughSurface)
                            : undefined
                }
                BusyIndicator {
                    objectName: "overlayRunSpinner"
                    anchors.centerIn: parent
                    width: row.sizes.button * row.sizes.buttonScale / row.zoom
                    height: width
                    padding: 0
                    visible: row.shows.runSpins
                    running: visible
                }
            }
            OverlayDismissButton {
                visible: row.shows.showsDismiss
                environment: row.environment
                toolbarScale: row.sizes.buttonScale
            }
        }
    }
}
