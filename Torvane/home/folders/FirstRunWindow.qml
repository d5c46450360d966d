import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
import Torvane.Home.Folders

// The demos' pretend Home window: a mock window titled "Home" on the layout's window rectangle,
// with a faint folder sidebar 112 wide edged by a hairline at its trailing side.
DemoWindow {
    id: window

    property size stageSize: Qt.size(286, 214)

    title: "Home"
    frame: FirstRunKit.window(stageSize)

    Rectangle {
        width: 112
        height: window.contentItem.height
        color: DemoKit.alpha(Theme.foreground, 0.03)
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.separator
        }
    }
}
