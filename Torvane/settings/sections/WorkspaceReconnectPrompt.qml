import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// Asks the user to reconnect Google Workspace when its access expired: wraps the Home window's
// content and raises a modal sheet whenever the connection becomes "reconnect_required" (or is
// so when shown); it closes by itself when the state leaves it, or on "Not Now", after which it
// comes back only when the state leaves and returns.
Item {
    id: prompt
    required property WorkspaceSettingsModel model
    default property alias content: holder.data
    property bool isPresented: false
    signal feedbackRequested(string shown, string source)

    // The sheet is made when it is first raised and then kept: most Homes never show it.
    readonly property Popup sheet: sheetSlot.item

    Component.onCompleted: isPresented = model.reconnectRequired
    Connections {
        target: prompt.model
        function onReconnectRequiredChanged() { prompt.isPresented = prompt.model.reconnectRequired }
    }
    onIsPresentedChanged: {
        if (isPresented)
            sheetSlot.active = true
        if (sheet)
            isPresented ? sheet.open() : sheet.close()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Loader {
        id: sheetSlot
        active: false
        sourceComponent: sheetComponent
    }
    Component {
        id: sheetComponent
        Popup {
            id: popup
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
            onClosed: prompt.isPresented = false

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
                Label {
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
                    text: prompt.model.reconnectMessage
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
                    visible: prompt.model.errorMessage !== ""
                    text: prompt.model.errorMessage
                    fileID: "Settings/WorkspaceReconnectPrompt.qml"
                    line: 101
                    onFeedbackRequested: (shown, source) => prompt.feedbackRequested(shown, source)
                }
                RowLayout {
                    Layout.fillWidth: true
                    SectionButton {
                        id: notNow
                        objectName: "notNowButton"
                        text: "Not Now"
                        flat: true
                        onClicked: {
                            prompt.model.notNow()
                            prompt.isPresented = false
                        }
                    }
                    Item { Layout.fillWidth: true }
                    SectionButton {
                        id: primary
                        objectName: "reconnectPrimaryButton"
                        text: prompt.model.authorizationPending ? "Finish in Browser" : "Reconnect"
                        prominent: true
                        enabled: !prompt.model.isLoading
                        onClicked: prompt.model.reconnect(true)
                    }
                }
            }
        }
    }
}
