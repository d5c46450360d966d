import QtQuick
import Torvane.Sharing

// A returning user's opening screen while the session starts; still starting half a minute
// later, the feedback offer over the bottom of the window.
Item {
    IntroAnimation {
        objectName: "introScreen"
        anchors.fill: parent
    }
    SlowFeedback {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        fileID: "Shell/IntroScreen.qml"
        line: 11
    }
}
