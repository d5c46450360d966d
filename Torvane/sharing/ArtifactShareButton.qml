import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Sharing

// "Share" in the artifact window's bar, for the revision on screen: it opens the share popover
// above the button. The artifact's share model outlives the popover.
Button {
    id: button

    required property ArtifactShareModel model
    property int revision: -1

    objectName: "shareArtifact"
    text: "Share"
    font.pixelSize: Theme.caption
    visible: revision >= 0
    Accessible.name: text
    Accessible.onPressAction: clicked()
    onClicked: popup.open()

    Popup {
        id: popup
        objectName: "artifactSharePopup"
        y: -height - 6
        x: button.width - width
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            color: Theme.controlBackground
            radius: Theme.radiusCard
            border.width: 0.5
            border.color: Theme.separator
        }
        contentItem: Loader {
            active: popup.visible
            sourceComponent: ArtifactSharePopover {
                model: button.model
                revision: button.revision
            }
        }
    }
}
