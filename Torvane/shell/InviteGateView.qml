import QtQuick
import QtQuick.Controls
import Torvane.Shell

// The gate of an account without access. Its invite and waitlist controls come with the rest of
// setup; until then it lets the user sign out and use a different account.
Item {
    id: root
    required property AppShell shell

    WaitingScreen {
        anchors.fill: parent
        name: "Invite"
    }
    Button {
        objectName: "useDifferentAccount"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        text: "Use a different account"
        flat: true
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: root.shell.signOut()
    }
}
