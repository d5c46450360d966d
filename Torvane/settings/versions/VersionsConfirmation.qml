import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// The pane's one-button confirmation: its question (which may name the host's work, so plain
// text), one destructive button that does what it asks, and "Cancel". Any way of closing it
// drops the question.
Popup {
    id: dialog
    required property VersionsPaneModel pane

    objectName: "versionsConfirmation"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: ModalBackdrop {}
    closePolicy: Popup.CloseOnEscape
    width: Math.min(440, parent ? parent.width - 40 : 440)
    padding: 20
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.background
        border.color: Theme.separator
    }

    readonly property bool asking: pane.confirming
    onAskingChanged: asking ? open() : close()
    Component.onCompleted: if (asking) open()
    onClosed: if (pane.confirming) pane.dismissConfirmation()

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.pane.confirmTitle
        Text {
            objectName: "versionsConfirmationTitle"
            Layout.fillWidth: true
            Layout.preferredWidth: 400
            text: dialog.pane.confirmTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            SectionButton {
                objectName: "versionsConfirmationCancel"
                text: "Cancel"
                onClicked: dialog.pane.dismissConfirmation()
            }
            SectionButton {
                objectName: "versionsConfirmationButton"
                text: dialog.pane.confirmButton
                destructive: true
                onClicked: dialog.pane.confirm()
            }
        }
    }
}
