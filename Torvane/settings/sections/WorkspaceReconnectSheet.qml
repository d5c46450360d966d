import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// The modal sheet that asks the user to reconnect Google Workspace: "Reconnect" (or "Finish in
// Browser" while the browser is asked), "Not Now" and Escape, which keeps it away until the
// connection's state leaves "reconnect_required" and comes back.
Popup {
    id: popup

    // The prompt that raises the sheet: its model, whether it is up, and where feedback goes.
    required property WorkspaceReconnectPrompt prompt

    objectName: "workspaceReconnectSheet"
    parent: Overlay.overlay
    modal: true
    Overlay.modal: ModalBackdrop {}
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: 480
    padding: 32
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.background
        border.color: Theme.separator
    }
    onClosed: popup.prompt.isPresented = false

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: popup.opened
        onActivated: notNow.clicked()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: popup.opened && primary.enabled
        onActivated: primary.clicked()
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: "Reconnect Google Workspace"
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "Reconnect Google Workspace"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            objectName: "reconnectMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: popup.prompt.model.reconnectMessage
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title2
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        InlineError {
            objectName: "reconnectError"
            Layout.fillWidth: true
            visible: popup.prompt.model.errorMessage !== ""
            text: popup.prompt.model.errorMessage
            fileID: "Settings/WorkspaceReconnectSheet.qml"
            line: 70
            onFeedbackRequested: (shown, source) => popup.prompt.feedbackRequested(shown, source)
        }
        RowLayout {
            Layout.fillWidth: true
            SectionButton {
                id: notNow
                objectName: "notNowButton"
                text: "Not Now"
                flat: true
                onClicked: {
                    popup.prompt.model.notNow()
                    popup.prompt.isPresented = false
                }
            }
            Item { Layout.fillWidth: true }
            SectionButton {
                id: primary
                objectName: "reconnectPrimaryButton"
                text: popup.prompt.model.authorizationPending ? "Finish in Browser" : "Reconnect"
                prominent: true
                enabled: !popup.prompt.model.isLoading
                onClicked: popup.prompt.model.reconnect(true)
            }
        }
    }
}
