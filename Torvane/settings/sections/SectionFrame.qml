import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// One section of a settings form: its header (which the settings search can tint), its rows on
// a rounded plate, and an optional footer. Its name is the anchor's ("phoneSection" for "phone"),
// by which the settings window finds the section to scroll to.
ColumnLayout {
    id: section
    property string title
    property string anchor
    property string highlight
    property string footer
    default property alias content: rows.data
    objectName: anchor !== "" ? anchor + "Section" : ""
    Layout.fillWidth: true
    spacing: Theme.spacingSmall

    SettingsHeader {
        objectName: section.anchor + "Header"
        Layout.fillWidth: true
        visible: section.title !== ""
        text: section.title
        anchor: section.anchor
        highlight: section.highlight
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 2 * Theme.spacing
        radius: Theme.radiusCard
        color: Theme.field
        border.color: Theme.separator
        border.width: 1
        ColumnLayout {
            id: rows
            anchors.fill: parent
            anchors.margins: Theme.spacing
            spacing: Theme.spacing
        }
    }
    Label {
        Layout.fillWidth: true
        visible: section.footer !== ""
        text: section.footer
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
