import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Sharing

// The root view of the main window: exactly one screen for the session's state.
Item {
    id: root
    required property AppShell shell

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        active: root.shell.screenName !== "home"
        sourceComponent: {
            switch (root.shell.screenName) {
            case "updateRequired": return updateRequired
            case "moveToApplications": return moveToApplications
            case "intro": return intro
            case "introHeader": return introHeader
            case "onboarding": return onboarding
            case "signIn": return signIn
            case "inviteGate": return inviteGate
            case "devicePairing": return devicePairing
            default: return failure
            }
        }
    }
    // By its address: the Home's views load when it first shows (HomeScreen.qml).
    Loader {
        objectName: "homeScreen"
        anchors.fill: parent
        active: root.shell.screenName === "home"
        source: "HomeScreen.qml"
    }

    Component {
        id: updateRequired
        UpdateRequiredView { shell: root.shell }
    }
    Component {
        id: moveToApplications
        MoveToApplicationsView { shell: root.shell }
    }
    Component {
        id: intro
        // Still starting half a minute later: the feedback offer over the bottom of the window.
        Item {
            IntroAnimation {
                objectName: "introScreen"
                anchors.fill: parent
            }
            SlowFeedback {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 40
                fileID: "Shell/AppShellView.qml"
                line: 49
            }
        }
    }
    Component {
        id: introHeader
        IntroHeader {}
    }
    Component {
        // The first step of setup; the rest of the flow comes with onboarding.
        id: onboarding
        SignInView { shell: root.shell; hasContinue: true }
    }
    Component {
        id: signIn
        SignInView { shell: root.shell }
    }
    Component {
        id: inviteGate
        InviteGateView { objectName: "inviteGate"; shell: root.shell }
    }
    Component {
        id: devicePairing
        DevicePairingView { shell: root.shell }
    }
    Component {
        id: failure
        StartupFailureView { shell: root.shell }
    }

    SharedChatPrompts { shell: root.shell }
}
