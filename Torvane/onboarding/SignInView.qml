import QtQuick
import Torvane.Onboarding

// The sign-in screen: the header at the top (the shell's product mark, handed in), the sign-in
// controls at the bottom. With a continue (setup's first step) its button continues once
// signed in.
Item {
    id: root
    property QtObject session
    // The header band over the screen; its `buttonInset` places the controls.
    property Component header: null
    // Whether "Continue" has an action (it has inside setup, not on its own).
    property bool hasContinue: false

    signal continued()

    objectName: "signInView"

    Loader {
        id: header
        anchors.fill: parent
        sourceComponent: root.header
    }
    SignInControls {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: header.item && header.item.buttonInset !== undefined
                              ? header.item.buttonInset : 40
        session: root.session
        hasContinue: root.hasContinue
        onContinued: root.continued()
    }
}
