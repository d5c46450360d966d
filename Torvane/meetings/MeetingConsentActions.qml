import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Messages
import Torvane.Home
import Torvane.Overlays

// The consent block at the foot of the offer card: the consent notice (its "Privacy Policy" a
// live link) over "Start recording" and "Not now". It decides nothing: the card says whether
// starting is allowed and what the buttons do. Every length is times `zoom`.
ColumnLayout {
    id: block
    objectName: "meetingConsentActions"

    property bool isDisabled: false
    property var onAccept: null
    property var onDismiss: null
    // The card's environment: its context goes with the analytics of "Start recording".
    property OverlayEnvironment environment: null
    property real zoom: 1
    property string consent

    spacing: 2 * zoom

    // "Not now" as the card's dismiss control, in the card's context.
    OverlayEnvironment {
        id: notNow
        chatID: block.environment ? block.environment.chatID : ""
        presentedIn: block.environment ? block.environment.presentedIn : ""
        dismissalLabel: "Not now"
        onDismissed: if (block.onDismiss) block.onDismiss()
    }

    SelectableText {
        objectName: "meetingConsent"
        Layout.fillWidth: true
        Layout.leftMargin: 8.5 * block.zoom
        Layout.rightMargin: 8.5 * block.zoom
        markdown: block.consent
        isSelectable: true
        font: OverlayCards.captionFont(block.zoom, OverlayTypography.revision)
        labelColor: Theme.secondary
        secondaryLabelColor: Theme.secondary
        linkColor: Theme.link
        selectionColor: Theme.accent
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 6 * block.zoom
        spacing: 2 * 1.0625 * block.zoom
        Item {
            Layout.fillWidth: true
        }
        MessageToolbar {
            toolbarScale: 1.0625 * block.zoom
            spacing: 2 * 1.0625 * block.zoom
            MessageToolbarButton {
                objectName: "meetingStartRecording"
                Accessible.ignored: !visible
                text: "Start recording"
                systemName: "checkmark"
                tooltip: text
                tooltipOpensRight: false
                pointSize: 13
                toolbarScale: 1.0625 * block.zoom
                enabled: !block.isDisabled
                onClicked: OverlayCards.act(block.environment,
                                            "InteractionDetailOverlay.onstartrecording",
                                            function() {
                                                if (block.onAccept)
                                                    block.onAccept()
                                            })
            }
            OverlayDismissButton {
                objectName: "meetingNotNow"
                Accessible.ignored: !visible
                environment: notNow
                toolbarScale: 1.0625 * block.zoom
            }
        }
    }
}
