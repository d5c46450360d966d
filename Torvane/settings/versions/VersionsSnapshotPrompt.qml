import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// "Save a snapshot": a name for a copy of the data in use. "Save" takes a name that, without the
// spaces and tabs at its ends, follows the name rule; either button closes the prompt.
Popup {
    id: prompt
    required property VersionsPaneModel pane

    objectName: "versionsSnapshotPrompt"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: ModalBackdrop {}
    closePolicy: Popup.CloseOnEscape
    width: Math.min(400, parent ? parent.width - 40 : 400)
    padding: 20
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.background
        border.color: Theme.separator
    }

    readonly property bool asking: pane.savingState
    onAskingChanged: asking ? open() : close()
    Component.onCompleted: if (asking) open()
    // Each showing starts from the pane's name (emptied by whoever opens the prompt).
    onAboutToShow: nameField.text = pane.stateName
    onOpened: nameField.forceActiveFocus()
    onClosed: if (pane.savingState) pane.cancelSnapshot()

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: "Save a snapshot"
        Text {
            text: "Save a snapshot"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            Layout.preferredWidth: 360
            text: "Saves a copy of the data in use, for versions to start from. Letters, digits, dashes and underscores. A snapshot with the same name is replaced."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            id: nameField
            objectName: "versionsSnapshotName"
            Layout.fillWidth: true
            placeholderText: "Name"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            // Typed, pasted or set over the accessibility bus alike.
            onTextChanged: prompt.pane.stateName = text
            onAccepted: if (save.enabled) save.clicked()
            Accessible.name: "Name"
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            SectionButton {
                objectName: "versionsSnapshotCancel"
                text: "Cancel"
                onClicked: prompt.pane.cancelSnapshot()
            }
            SectionButton {
                id: save
                objectName: "versionsSnapshotSave"
                text: "Save"
                prominent: true
                enabled: prompt.pane.stateNameAccepted
                onClicked: prompt.pane.saveSnapshot()
            }
        }
    }
}
