import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays
import Torvane.Meetings

// The dock's card of a meeting item, in the overlay cards' detail card: the offer with the
// consent block, the recording or paused recording or the still-going question with the control
// row (pause or resume, or keep; stop), or the finished meeting with "Open thread". It keeps no
// state: it follows the recorder and the item's meeting, hands the user's choice to the recorder
// and then asks the dock to close, dismiss or open, through the actions the dock gives it.
InteractionDetailOverlay {
    id: overlay
    objectName: "meetingDockOverlay"

    // The dock's card (AmbientDockCard) when the dock loads this view: it gives the item, the
    // meetings, the zoom, the card's environment and what the choices ask of the dock.
    property var card: null
    property var meetings: card ? card.meetings : null
    // The Home item's id (the meeting's) and the item's label (the meeting's short title when
    // none is given).
    property string itemID: card ? card.itemID : ""
    property string label
    // The dock's side: close the open card (its outcome "other"), dismiss it ("minimize" or
    // "closeButton"), open the meeting in the Home, and whether this card's item is still open.
    property var closeAction: card ? function() { card.close() } : null
    property var dismissAction: card ? function(method) { card.dismiss(method) } : null
    property var openThreadAction: card ? function() { card.openThread() } : null
    property var isStillOpen: card ? function() { return card.isOpen(itemID) } : null

    zoom: card ? card.zoom : 1
    environment: card ? card.environment : null
    readonly property MeetingDockOverlayState cardState: dockState

    MeetingDockOverlayState {
        id: dockState
        meetings: overlay.meetings
        meetingID: overlay.itemID
        label: overlay.label
        zoom: overlay.zoom
        onStarted: overlay.close()
    }

    function close() {
        if (closeAction)
            closeAction()
    }
    function dismiss(method) {
        if (dismissAction)
            dismissAction(method)
    }
    function decline() {
        dismiss("closeButton")
        dockState.declined(isStillOpen ? isStillOpen() : false)
    }

    title: dockState.title
    text: dockState.text
    isTextSelectable: true
    columnWidth: dockState.width
    maximumContentHeight: dockState.isLive ? null : dockState.finishedContentHeight
    growsDownward: false
    errorMessage: ""
    accessMessage: dockState.accessMessage
    // Without a way to record, the notice says so and offers nothing to press.
    accessAction: dockState.accessActs ? function() { dockState.start() } : null
    isDraggable: true
    minimizeAction: function() { overlay.dismiss("minimize") }
    surfaceTint: "transparent"

    // Only the footer of the card shown exists, so no hidden control stays on the bus.
    footer: Item {
        id: footerBox
        objectName: "meetingDockFooter"
        property OverlayEnvironment environment: null
        property real zoom: 1
        implicitWidth: loaded.item ? loaded.item.implicitWidth : 0
        implicitHeight: loaded.item ? loaded.item.implicitHeight : 0
        Loader {
            id: loaded
            width: parent.width
            sourceComponent: dockState.kind === "offer" ? consentFooter
                             : dockState.kind === "finished" ? finishedFooter : controlFooter
            onLoaded: {
                item.environment = Qt.binding(() => footerBox.environment)
                item.zoom = Qt.binding(() => footerBox.zoom)
            }
        }
    }

    Component {
        id: consentFooter
        MeetingConsentActions {
            isDisabled: dockState.startDisabled
            consent: dockState.consent
            onAccept: function() { dockState.start() }
            onDismiss: function() { overlay.decline() }
        }
    }

    Component {
        id: finishedFooter
        ResultOverlayActions {
            openThreadAction: function() {
                if (overlay.openThreadAction)
                    overlay.openThreadAction()
            }
        }
    }

    Component {
        id: controlFooter
        Item {
            id: controlRow
            objectName: "meetingControlRow"
            property OverlayEnvironment environment: null
            property real zoom: 1
            implicitWidth: dockState.width
            implicitHeight: controls.implicitHeight
            MessageToolbar {
                id: controls
                anchors.right: parent.right
                toolbarScale: dockState.rowScale
                spacing: dockState.rowSpacing
                MessageToolbarButton {
                    objectName: "meetingDockFirst"
                    text: dockState.firstTooltip
                    systemName: dockState.firstSymbol
                    tooltip: text
                    tooltipOpensRight: false
                    pointSize: 13
                    toolbarScale: dockState.rowScale
                    onClicked: OverlayCards.act(controlRow.environment, dockState.firstControlID,
                                                function() {
                                                    dockState.firstAction()
                                                    overlay.close()
                                                })
                }
                MessageToolbarButton {
                    objectName: "meetingDockStop"
                    text: "Stop recording"
                    systemName: "stop.fill"
                    tooltip: text
                    tooltipOpensRight: false
                    pointSize: 13
                    toolbarScale: dockState.rowScale
                    onClicked: OverlayCards.act(controlRow.environment, "AmbientDock.stopmeeting",
                                                function() {
                                                    dockState.stopRecording()
                                                    overlay.close()
                                                })
                }
            }
        }
    }
}
