import QtQuick
import Torvane.Kit
import Torvane.Home

// The log and the open thread side by side, as HomeSplitController decides: the thread pane
// shows when `showsChat` holds, alone over the whole area when there is no room beside the log,
// at the width the thread pane model works out; between them a thin divider that lights up
// while the pointer is over it and that the user drags (the drag's result is remembered).
Item {
    id: split

    property bool showsChat: false
    property real zoom: 1
    // The log pane's content and header, and the thread pane's.
    property Component timeline
    property Component chat
    property Component toolbar
    property Component chatToolbar
    readonly property alias controller: controller
    readonly property alias logPane: logPane
    readonly property alias threadPane: threadPane

    HomeSplitController {
        id: controller
        showsChat: split.showsChat
        width: split.width
    }

    HomePaneContent {
        id: logPane
        objectName: "logPane"
        width: controller.logWidth
        height: split.height
        visible: !controller.logCollapsed
        zoom: split.zoom
        bottomPadding: 0
        content: split.timeline
        header: split.toolbar
    }

    Rectangle {
        id: divider
        objectName: "divider"
        visible: controller.dividerDraggable
        x: controller.dividerX
        width: controller.dividerThickness
        height: split.height
        z: 2
        color: Theme.separator
        Accessible.role: Accessible.Splitter
        Accessible.name: "Thread width"

        Rectangle {
            anchors.fill: parent
            color: "white"
            opacity: dividerArea.containsMouse || dividerArea.pressed ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: MotionPreference.reduceMotion ? 0 : 120 }
            }
        }
        MouseArea {
            id: dividerArea
            property real pressX: 0
            property real startX: 0
            x: (parent.width - 10) / 2
            width: 10
            height: parent.height
            hoverEnabled: true
            cursorShape: Qt.SplitHCursor
            preventStealing: true
            onPressed: (mouse) => {
                pressX = mapToItem(split, mouse.x, 0).x
                startX = controller.dividerX
                controller.beginDrag()
            }
            onPositionChanged: (mouse) => {
                if (pressed)
                    controller.dragTo(startX + mapToItem(split, mouse.x, 0).x - pressX)
            }
            onReleased: controller.endDrag()
            onCanceled: controller.endDrag()
        }
    }

    HomePaneContent {
        id: threadPane
        objectName: "threadPane"
        x: controller.logCollapsed ? 0 : controller.dividerX + controller.dividerThickness
        width: controller.threadWidth
        height: split.height
        visible: !controller.threadCollapsed
        shows: !controller.threadCollapsed
        zoom: split.zoom
        bottomPadding: 8
        content: split.chat
        header: split.chatToolbar
    }
}
