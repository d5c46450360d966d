import QtQuick
import Torvane.Onboarding

// The sign-in screen: the header at the top (the shell's product mark, handed in), the sign-in
// controls at the bottom, and over them all the acted-out tour of what the assistant does,
// which lets the pointer through to the controls. With a continue (setup's first step) its
// button continues once signed in.
Item {
    id: root
    property QtObject session
    // The header band over the screen; its `buttonInset` places the controls.
    property Component header: null
    // Whether "Continue" has an action (it has inside setup, not on its own).
    property bool hasContinue: false

    // The timers the tour steps on; the continuous clock's when none (tests hand in their own).
    property alias tourTimers: tour.timers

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
    SignInTour {
        id: tour
        anchors.fill: parent
        topClearance: 97.2
        session: root.session
    }
}
