import QtQuick
import QtQuick.Layouts
import Torvane.Kit

// One row of the page's form: its title with a description line beneath it at the leading side,
// its control at the trailing side. `indent` moves the whole row in from the leading edge.
RowLayout {
    id: row
    property string title
    property string description
    property color descriptionColor: Theme.secondary
    property real indent: 0
    default property alias control: trailing.data

    Layout.fillWidth: true
    Layout.leftMargin: indent
    spacing: Theme.spacing

    ExperimentsHeading {
        Layout.fillWidth: true
        title: row.title
        description: row.description
        descriptionSize: Theme.caption
        descriptionColor: row.descriptionColor
    }
    Row {
        id: trailing
        Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
        spacing: Theme.spacing
    }
}
