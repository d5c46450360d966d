import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// The sign-in button with its busy indicator and, after a failure, the error to read above it.
Column {
    id: root
    property QtObject session
    property bool hasContinue: false
    signal continued()
    spacing: 12

    SignInModel {
        id: model
        session: root.session
        onContinued: root.continued()
    }

    // Made from its file only after a failure, so that the sign-in screen loads no scroll
    // view or text area before anything has gone wrong.
    Loader {
        id: error
        objectName: "signInError"
        anchors.horizontalCenter: parent.horizontalCenter
        active: model.error.length > 0
        visible: active
        source: "SignInError.qml"
    }
    Binding {
        target: error.item
        property: "error"
        value: model.error
        when: error.item !== null
    }

    // The button with its busy indicator under it, in the margin below the column: the button
    // stays where it is while the indicator comes and goes, so that the press aimed at it as it
    // becomes enabled ("Starting…" turning to "Sign in with Google") still meets it.
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: main.width
        height: main.height

        Button {
            id: main
            objectName: "signInButton"
            text: model.title
            contentItem: ControlText {}
            enabled: !model.busy
            highlighted: true
            font.pixelSize: Theme.title3
            padding: 12
            Accessible.name: text
            onClicked: model.press(root.hasContinue)
        }
        BusyIndicator {
            objectName: "signInBusy"
            anchors.horizontalCenter: main.horizontalCenter
            anchors.top: main.bottom
            anchors.topMargin: root.spacing
            visible: model.busy
            running: visible
            width: 24
            height: 24
            Accessible.name: "Signing in"
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: main.enabled && main.visible
        onActivated: main.clicked()
    }
}
