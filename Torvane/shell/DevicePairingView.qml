import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Kit
import Torvane.Onboarding.Demos

// Unlocking this machine into the user's workspace, with a pairing code from another of the
// user's machines or with the recovery code.
Item {
    id: root
    required property AppShell shell
    property bool usingRecoveryCode: false

    function unlock() {
        root.shell.unlock(root.usingRecoveryCode)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, root.width - 80)
        spacing: 14

        // The scene of the chosen way in; flipping the switch makes a new scene, which starts
        // from its first frame.
        Loader {
            id: unlockScene
            objectName: "unlockScene"
            readonly property bool variant: root.usingRecoveryCode
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 560
            Layout.preferredHeight: 260
            sourceComponent: unlockDemo
            onVariantChanged: {
                sourceComponent = null
                sourceComponent = unlockDemo
            }
        }
        Component {
            id: unlockDemo
            UnlockDemo {
                usingRecoveryCode: root.usingRecoveryCode
            }
        }

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Unlock your workspace"
            textFormat: Text.PlainText
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            Accessible.name: text
        }
        Label {
            objectName: "detail"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.title3
            text: root.usingRecoveryCode
                  ? "Enter the recovery code you downloaded during setup or made in Settings."
                  : "On a computer where Torvane is open, go to Settings → Account → Link a device, then enter the code it shows."
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.secondary
            text: root.usingRecoveryCode
                  ? "Your recovery code lets this computer in on its own."
                  : "Only your devices hold the key, so your other computer lets this one in."
            Accessible.name: text
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            SecretField {
                id: code
                objectName: "codeField"
                Layout.preferredWidth: root.usingRecoveryCode ? 420 : 180
                font.family: "monospace"
                font.pixelSize: root.usingRecoveryCode ? Theme.title3 : Theme.title2
                accessibleName: root.usingRecoveryCode ? "Recovery code" : "Pairing code"
                placeholderText: root.usingRecoveryCode ? "XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX" : "0000 0000"
                text: root.usingRecoveryCode ? root.shell.recoveryEntry : root.shell.pairingCode
                focus: true
                onTextEdited: {
                    if (root.usingRecoveryCode)
                        root.shell.recoveryEntry = text
                    else
                        root.shell.pairingCode = text
                }
                onAccepted: root.unlock()
                // Once the screen is in its window, the field takes the keyboard focus.
                Component.onCompleted: Qt.callLater(forceActiveFocus)
            }
            Button {
                objectName: "unlockButton"
                text: "Unlock"
                highlighted: true
                enabled: !root.shell.pairingBusy
                         && (root.usingRecoveryCode ? root.shell.recoveryComplete : root.shell.pairingComplete)
                Accessible.name: text
                onClicked: root.unlock()
            }
            Button {
                objectName: "signOutButton"
                text: "Sign out"
                flat: true
                enabled: !root.shell.pairingBusy
                Accessible.name: text
                onClicked: root.shell.signOut()
            }
        }

        Button {
            objectName: "modeSwitch"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: !root.shell.pairingBusy
            text: root.usingRecoveryCode ? "Or use a code from another computer" : "Or use your recovery code"
            contentItem: ControlText {}
            Accessible.name: text
            onClicked: {
                root.usingRecoveryCode = !root.usingRecoveryCode
                code.forceActiveFocus()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Label {
                objectName: "pairingError"
                anchors.centerIn: parent
                visible: root.shell.pairingError.length > 0
                text: root.shell.pairingError
                textFormat: Text.PlainText
                color: Theme.secondary
                Accessible.name: text
            }
            Row {
                anchors.centerIn: parent
                visible: root.shell.pairingError.length === 0 && root.shell.pairingBusy
                spacing: 6
                BusyIndicator { width: 16; height: 16; running: parent.visible; Accessible.name: "Connecting securely" }
                Label { textFormat: Text.PlainText; text: "Connecting securely…"; color: Theme.secondary; Accessible.name: text }
            }
        }
    }
}
