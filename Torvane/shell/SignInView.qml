import QtQuick
import Torvane.Shell

// The sign-in screen: the header at the top, the sign-in controls at the bottom.
Item {
    id: root
    required property AppShell shell
    // Whether "Continue" has an action (it has inside setup, not on its own).
    property bool hasContinue: false

    IntroHeader {
        id: header
        anchors.fill: parent
    }
    SignInControls {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: header.buttonInset
        shell: root.shell
        hasContinue: root.hasContinue
    }
}
