import QtQuick
import Torvane.Kit

// A one-line text field of a mock page: its text and, while focused, a still caret right after
// it, on the control background in a rounded box edged by the tint 1.5 wide when focused and by
// a hairline when not. The scene gives it its size; the text is drawn as given.
Item {
    id: field

    property string text
    property bool isFocused: false

    Rectangle {
        objectName: "demoFieldBox"
        anchors.fill: parent
        radius: 5
        color: Theme.controlBackground
        border.width: field.isFocused ? 1.5 : 1
        border.color: field.isFocused ? Theme.accent : Theme.separator
    }
    Row {
        x: 7
        width: parent.width - 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        clip: true
        Text {
            objectName: "demoFieldText"
            anchors.verticalCenter: parent.verticalCenter
            text: field.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.subheadline
            visible: text !== ""
        }
        Rectangle {
            objectName: "demoFieldCaret"
            anchors.verticalCenter: parent.verticalCenter
            visible: field.isFocused
            width: 1
            height: 12
            color: Theme.accent
        }
    }
}
