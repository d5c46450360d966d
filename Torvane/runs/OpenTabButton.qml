import QtQuick
import QtQuick.Controls
import Torvane.Kit

// "Open tab": brings the chat's browser tab to the front.
Button {
    id: button
    objectName: "openTabButton"
    property string helpText
    signal activated()

    text: "Open tab \u2197"
    flat: true
    contentItem: ControlText {
        color: button.palette.highlight
        Accessible.ignored: true
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        elide: Text.ElideNone
    }
    Accessible.name: "Open tab"
    Accessible.description: helpText
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered && helpText !== ""
    ToolTip.text: helpText
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    onClicked: activated()
}
