import QtQuick
import QtQuick.Layouts
import Torvane.Kit

// The top of a share popover: the link mark on a faint disc, the title and what a link lets
// others do.
RowLayout {
    id: header

    property string title
    property string detail

    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 30
        implicitHeight: 30
        radius: 15
        color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
        SymbolImage {
            anchors.centerIn: parent
            name: "link"
            pointSize: Theme.body
            color: Theme.foreground
            Accessible.ignored: true
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            objectName: "shareTitle"
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "shareDetail"
            Layout.fillWidth: true
            text: header.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
