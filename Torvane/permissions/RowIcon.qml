import QtQuick
import QtQuick.Controls

// An app's picture fitted into the icon column, or a glyph when there is no picture.
Item {
    id: icon
    property string source
    property string fallback: "\u25a2"
    anchors.fill: parent
    Accessible.ignored: true
    Image {
        anchors.fill: parent
        visible: icon.source !== "" && status === Image.Ready
        source: icon.source
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 40
        sourceSize.height: 40
        asynchronous: true
    }
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: icon.source === ""
        text: icon.fallback
        opacity: 0.7
    }
}
