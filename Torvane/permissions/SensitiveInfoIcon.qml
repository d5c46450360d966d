import QtQuick
import QtQuick.Controls

// The mark of sensitive information: a face with a small shield at its lower right corner.
Item {
    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "\u263a"
        font.pixelSize: 16
    }
    Label {
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: -4
        anchors.bottomMargin: -2
        text: "\u26e8"
        font.pixelSize: 9
        color: palette.highlight
    }
}
