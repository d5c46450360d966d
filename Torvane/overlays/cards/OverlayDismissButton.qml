import QtQuick
import Torvane.Kit
import Torvane.Overlays

// A card's dismiss control: the toolbar's "xmark" with the dismissal's label as its tooltip and
// name, disabled while the dismissal is. A press runs the dismissal as the user action
// "OverlayDismissButton.dismiss" in the card's environment.
MessageToolbarButton {
    id: dismiss
    objectName: "overlay-dismiss"

    property OverlayEnvironment environment: null

    text: environment ? environment.dismissalLabel : ""
    systemName: "xmark"
    tooltip: text
    tooltipOpensRight: false
    pointSize: 13
    enabled: environment !== null && environment.hasDismissal && !environment.dismissalDisabled
    onClicked: OverlayCards.act(environment, "OverlayDismissButton.dismiss", function() {
        if (dismiss.environment)
            dismiss.environment.dismiss()
    })
}
