import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Messages

// The sign-in button with its busy indicator and, after a failure, the error to read.
Column {
    id: root
    required property AppShell shell
    property bool hasContinue: false
    spacing: 12

    Column {
        objectName: "signInError"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.shell.signInError.length > 0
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
                text: root.shell.signInError
                font.family: "monospace"
                font.pixelSize: Theme.caption
                color: Theme.secondary
                background: null
                Accessible.name: "Sign-in error"
            }
        }
    }

    Button {
        id: main
        objectName: "signInButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.shell.signInTitle
        enabled: !root.shell.authenticationBusy
        highlighted: true
        font.pixelSize: Theme.title3
        padding: 12
        Accessible.name: text
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: root.shell.signInOrContinue(root.hasContinue)
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: main.enabled && main.visible
        onActivated: main.clicked()
    }

    BusyIndicator {
        objectName: "signInBusy"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.shell.authenticationBusy
        running: visible
        width: 24
        height: 24
        Accessible.name: "Signing in"
    }
}
