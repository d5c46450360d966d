import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// One section of a settings page: an optional header, the rows on a rounded plate, and an
// optional footer.
ColumnLayout {
    id: section
    property string header
    property string footer
    property bool headerHighlighted: false
    default property alias content: rows.data
    Layout.fillWidth: true
    spacing: 6

    Text {
        Layout.fillWidth: true
        visible: section.header !== ""
        text: section.header
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        font.bold: true
        // Dimmed with the section while it cannot be used, as the window's text is.
        color: !enabled ? Theme.tertiary
                        : section.headerHighlighted ? Theme.accent : Theme.foreground
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 20
        radius: 8
        color: palette.base
        border.color: palette.mid
        border.width: 0.5
        ColumnLayout {
            id: rows
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
        }
    }
    Label {
        Layout.fillWidth: true
        visible: section.footer !== ""
        text: section.footer
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        opacity: 0.7
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
