import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Onboarding

// The root view of the main window: exactly one screen for the session's state.
Item {
    id: root
    required property AppShell shell

    // The screens a new user's sign-in screen does not lead to load by their files when they
    // show (a returning user's opening screen among them); the sign-in screen and its setup are
    // made with this view.
    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        readonly property var files: ({
            "intro": "IntroScreen.qml",
            "updateRequired": "UpdateRequiredView.qml",
            "moveToApplications": "MoveToApplicationsView.qml",
            "inviteGate": "../Onboarding/InviteGateView.qml",
            "devicePairing": "DevicePairingView.qml"
        })
        readonly property var components: ({
            "introHeader": introHeader,
            "onboarding": onboarding,
            "signIn": signIn
        })
        readonly property string name: root.shell.screenName
        // The screen made last: a screen is made once each time it comes.
        property string shown
        onNameChanged: show()
        Component.onCompleted: show()
        function show() {
            if (name === shown)
                return
            shown = name
            if (name === "home") {
                source = ""
                sourceComponent = null
                return
            }
            if (components[name] !== undefined) {
                sourceComponent = components[name]
                return
            }
            const file = files[name] !== undefined ? files[name] : "StartupFailureView.qml"
            const properties = name === "inviteGate" ? { session: App.session }
                             : name === "intro" ? {}
                             : { shell: root.shell }
            source = ""
            setSource(Qt.resolvedUrl(file), properties)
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
        id: introHeader
        IntroHeader {}
    }
    Component {
        id: onboarding
        OnboardingView {
            session: App.session
            introHeader: Component { IntroHeader {} }
        }
    }
    Component {
        id: signIn
        SignInView {
            session: App.session
            header: Component { IntroHeader {} }
        }
    }

    // Made when a shared chat first waits for its go-ahead or could not be opened, and kept.
    Loader {
        anchors.fill: parent
        readonly property bool needed: root.shell.sharedChatOffer.length > 0
                                       || root.shell.sharedChatFailure.length > 0
        onNeededChanged: make()
        Component.onCompleted: make()
        function make() {
            if (needed && !item)
                setSource(Qt.resolvedUrl("SharedChatPrompts.qml"), { shell: root.shell })
        }
    }
}
