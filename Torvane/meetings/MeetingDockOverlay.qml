import QtQuick
import QtQuick.Layouts
import Torvane.Messages
import Torvane.Home
import Torvane.Overlays
import Torvane.Meetings

// The dock's card of a meeting item, in the overlay cards' detail card: the offer with the
// consent block, the recording or paused recording or the still-going question with the control
// row (pause or resume, or keep; stop), or the finished meeting with "Open thread". It keeps no
// state: it follows the recorder and the item's meeting, hands the user's choice to the recorder
// and then asks the dock to close, dismiss or open, through the actions the dock gives it.
InteractionDetailOverlay {
    id: card
    objectName: "meetingDockOverlay"

    property var meetings: null
    // The Home item's id (the meeting's) and the item's label.
    property string itemID
    property string label
    // The dock's side: close the open card (its outcome "other"), dismiss it ("minimize" or
    // "closeButton"), open the meeting in the Home, and whether this card's item is still open.
    property var closeAction: null
    property var dismissAction: null
    property var openThreadAction: null
    property var isStillOpen: null
    readonly property MeetingDockOverlayState cardState: dockState

    MeetingDockOverlayState {
        id: dockState
        meetings: card.meetings
        meetingID: card.itemID
        label: card.label
        zoom: card.zoom
        onStarted: card.close()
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
    accessAction: function() { dockState.start() }
    isDraggable: true
    minimizeAction: function() { card.dismiss("minimize") }
    surfaceTint: "transparent"

    footer: dockState.kind === "offer" ? consentFooter
            : dockState.kind === "finished" ? finishedFooter : controlFooter

    MeetingConsentActions {
        id: consentFooter
        visible: dockState.kind === "offer"
        isDisabled: dockState.startDisabled
        consent: dockState.consent
        onAccept: function() { dockState.start() }
        onDismiss: function() { card.decline() }
    }

    ResultOverlayActions {
        id: finishedFooter
        visible: dockState.kind === "finished"
        openThreadAction: function() {
            if (card.openThreadAction)
                card.openThreadAction()
        }
    }

    Item {
        id: controlFooter
        objectName: "meetingControlRow"
        property OverlayEnvironment environment: null
        property real zoom: 1
        visible: dockState.kind !== "offer" && dockState.kind !== "finished"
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
                onClicked: OverlayCards.act(controlFooter.environment, dockState.firstControlID,
                                            function() {
                                                dockState.firstAction()
                                                card.close()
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
                onClicked: OverlayCards.act(controlFooter.environment, "AmbientDock.stopmeeting",
                                            function() {
                                                dockState.stopRecording()
                                                card.close()
                                            })
            }
        }
    }
}
