import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Torvane.Kit
import Torvane.Chat

// The screen's picture over the whole screen: drag out the area to keep; Escape or Cancel
// ends without a screenshot.
Window {
    id: window

    required property AreaSelection selection
    readonly property alias picture: picture

    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visibility: Window.FullScreen
    color: "black"
    title: "Take Screenshot"

    function toPicture(x, y) {
        return Qt.point(x * selection.pictureSize.width / width,
                        y * selection.pictureSize.height / height)
    }

    ScreenPicture {
        id: picture
        objectName: "screenPicture"
        anchors.fill: parent
    }

    Rectangle {
        objectName: "selectedArea"
        readonly property real scaleX: window.width / window.selection.pictureSize.width
        readonly property real scaleY: window.height / window.selection.pictureSize.height
        x: window.selection.area.x * scaleX
        y: window.selection.area.y * scaleY
        width: window.selection.area.width * scaleX
        height: window.selection.area.height * scaleY
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        focus: true
        onPressed: (mouse) => window.selection.press(window.toPicture(mouse.x, mouse.y))
        onPositionChanged: (mouse) => window.selection.move(window.toPicture(mouse.x, mouse.y))
        onReleased: window.selection.release()
        Keys.onEscapePressed: window.selection.cancel()
    }

    Label {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        padding: 8
        text: "Drag over the area to capture. Escape cancels."
        color: "white"
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.6); radius: 6 }
    }

    Button {
        objectName: "screenshotCancel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        text: "Cancel"
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: window.selection.cancel()
    }
}
