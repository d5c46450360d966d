import QtQuick
import QtQuick.Layouts
import Torvane.Kit

// A title with its description beneath it, wrapping onto as many lines as it needs.
ColumnLayout {
    id: heading
    property string title
    property string description
    property bool strong: false
    property int descriptionSize: Theme.callout
    property color descriptionColor: Theme.secondary
    spacing: 2

    Text {
        Layout.fillWidth: true
        text: heading.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        font.weight: heading.strong ? Font.DemiBold : Font.Normal
        color: Theme.foreground
        Accessible.ignored: true
    }
    Text {
        Layout.fillWidth: true
        visible: heading.description !== ""
        text: heading.description
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: heading.descriptionSize
        color: heading.descriptionColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
