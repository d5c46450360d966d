import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions
import Torvane.Settings

// The Account tab: who is signed in with "Sign Out", the sections registered for the slot
// "account" (the phone, the invites), and, for a workspace kept in the cloud, linking another
// device with a short-lived code and the workspace's recovery code. Everything shown is the
// session's; every action is a session operation.
ScrollView {
    id: root
    objectName: "accountSettingsView"
    property QtObject session
    property SettingsHub hub
    readonly property string highlight: hub ? hub.highlight : ""
    readonly property var account: session.account
    readonly property var pairing: session.devicePairing
    readonly property bool hasPairing: pairing.code !== undefined
    readonly property bool cloud: session.researchConsent.cloud === true
    readonly property bool hasRecoveryCode: session.recoveryCode !== ""
    contentWidth: availableWidth

    // The consent decides which sections exist; the phone is read afresh on each visit.
    Component.onCompleted: {
        root.session.refreshContribution()
        root.session.phone.load()
    }

    // While a code is shown, its state is read every second.
    Timer {
        interval: 1000
        repeat: true
        running: root.cloud && root.hasPairing
        onTriggered: root.session.refreshDevicePairing()
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 20

        SettingsSection {
            objectName: "accountSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 20
            header: "Account"
            headerHighlighted: root.highlight === "account"

            RowLayout {
                objectName: "nameRow"
                Layout.fillWidth: true
                visible: root.account.name !== undefined
                Label {
                    text: "Name"
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: root.account.name !== undefined ? root.account.name : ""
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Name " + text
                }
            }
            RowLayout {
                objectName: "emailRow"
                Layout.fillWidth: true
                visible: root.account.email !== undefined
                Label {
                    text: "Email"
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: root.account.email !== undefined ? root.account.email : ""
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Email " + text
                }
            }
            Button {
                objectName: "signOutButton"
                text: "Sign Out"
                palette.buttonText: Theme.red
                Accessible.name: text
                Accessible.onPressAction: clicked()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: root.hub.context.act("SettingsHubView.sign_out", {},
                                                function() { root.session.signOut() })
            }
        }

        SettingsSlot {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            name: "account"
            session: root.session
            hub: root.hub
        }

        SettingsSection {
            objectName: "devicesSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: root.cloud
            header: "Devices"
            headerHighlighted: root.highlight === "devices"

            Button {
                objectName: "linkDeviceButton"
                text: "Link a device"
                enabled: !root.session.pairingBusy && !root.session.rotatingWorkspace
                Accessible.name: text
                Accessible.onPressAction: if (enabled) clicked()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: root.session.startDevicePairing()
            }
            Label {
                objectName: "deviceLinked"
                visible: root.hasPairing && root.pairing.done
                text: "\u2713 Device linked"
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: "Device linked"
            }
            Label {
                objectName: "pairingExpired"
                Layout.fillWidth: true
                visible: root.hasPairing && !root.pairing.done && root.pairing.expired
                text: "Code expired. Choose Link a device for a new code."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            InlineError {
                objectName: "pairingRecordError"
                Layout.fillWidth: true
                visible: root.hasPairing && !root.pairing.done && !root.pairing.expired
                         && root.pairing.error !== undefined
                text: root.pairing.error !== undefined ? root.pairing.error : ""
                fileID: "Settings/AccountSettingsView.qml"
                line: 143
            }
            ColumnLayout {
                objectName: "pairingCode"
                Layout.fillWidth: true
                visible: root.hasPairing && !root.pairing.done && !root.pairing.expired
                         && root.pairing.error === undefined
                spacing: 6
                Label {
                    text: root.hasPairing ? root.pairing.code : ""
                    textFormat: Text.PlainText
                    font.family: Theme.monospaceFamily
                    font.pixelSize: Theme.largeTitle
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    Layout.fillWidth: true
                    text: "Enter this code on your new device after signing in to the same account. It expires in five minutes."
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    objectName: "cancelPairingButton"
                    text: "Cancel pairing"
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    onClicked: root.session.cancelDevicePairing()
                }
            }
            InlineError {
                objectName: "pairingRequestError"
                Layout.fillWidth: true
                visible: root.session.pairingError !== ""
                text: root.session.pairingError
                fileID: "Settings/AccountSettingsView.qml"
                line: 184
            }
        }

        SettingsSection {
            objectName: "recoveryCodeSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            visible: root.cloud
            header: "Recovery code"
            headerHighlighted: root.highlight === "recoveryCode"
            footer: root.hasRecoveryCode
                    ? "Save this code in your password manager now. It won\u2019t be shown again, and Torvane can\u2019t recover it for you. Creating a new one replaces it."
                    : "If you lose every device signed in to Torvane, a recovery code unlocks your workspace on a new one."

            // Asks whether a code exists each time the section comes on screen.
            Component.onCompleted: if (visible) root.session.refreshRecoveryStatus()
            onVisibleChanged: if (visible) root.session.refreshRecoveryStatus()

            Button {
                objectName: "recoveryButton"
                text: root.session.recoveryCodeSet === true ? "Replace recovery code"
                                                            : "Create recovery code"
                contentItem: ControlText {}
                enabled: !root.session.recoveryBusy && !root.session.rotatingWorkspace
                Accessible.name: text
                Accessible.onPressAction: if (enabled) clicked()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: root.hub.context.act("SettingsHubView.create_recovery_code", {},
                                                function() { root.session.createRecoveryCode() })
            }
            TextEdit {
                objectName: "recoveryCodeText"
                Layout.fillWidth: true
                visible: root.hasRecoveryCode
                text: root.session.recoveryCode
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                color: Theme.foreground
                font.family: Theme.monospaceFamily
                font.pixelSize: Theme.title3
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                visible: root.hasRecoveryCode
                spacing: 8
                Button {
                    objectName: "copyRecoveryCode"
                    text: "Copy"
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: MessageKit.copy(root.session.recoveryCode)
                }
                Button {
                    objectName: "recoveryDone"
                    text: "Done"
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: root.session.forgetRecoveryCode()
                }
            }
            InlineError {
                objectName: "recoveryError"
                Layout.fillWidth: true
                visible: root.session.recoveryError !== ""
                text: root.session.recoveryError
                fileID: "Settings/AccountSettingsView.qml"
                line: 253
            }
        }
    }
}
