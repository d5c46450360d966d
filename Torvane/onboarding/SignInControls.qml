import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Onboarding

// The sign-in button with its busy indicator and, after a failure, the error to read.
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

    Column {
        objectName: "signInError"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: model.error.length > 0
        width: Math.min(440, implicitWidth)
        spacing: 6

        Button {
            id: disclosure
            objectName: "errorDisclosure"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            checkable: true
            text: (checked ? "▾ " : "▸ ") + "⚠ Unable to sign in. Please try again."
            font.pixelSize: Theme.callout
            Accessible.name: "Unable to sign in. Please try again."
        }
        ScrollView {
            visible: disclosure.checked
            width: 440
            height: Math.min(100, detail.implicitHeight)
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            TextArea {
                id: detail
                objectName: "errorDetail"
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: model.error
                font.family: "monospace"
                font.pixelSize: Theme.caption
                color: Theme.secondary
                background: null
                Accessible.name: "Sign-in error"
                // Read-only: screen readers are not to offer to edit it.
                Accessible.editable: false
            }
        }
    }

    Button {
        id: main
        objectName: "signInButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: model.title
        enabled: !model.busy
        highlighted: true
        font.pixelSize: Theme.title3
        padding: 12
        Accessible.name: text
        onClicked: model.press(root.hasContinue)
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: main.enabled && main.visible
        onActivated: main.clicked()
    }

    BusyIndicator {
        objectName: "signInBusy"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: model.busy
        running: visible
        width: 24
        height: 24
        Accessible.name: "Signing in"
    }
}
