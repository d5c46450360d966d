import QtQuick
import QtQuick.Layouts

// A row of the privacy lists: a 20 × 20 icon column, 8 points, then the content.
RowLayout {
    id: row
    property alias icon: iconSlot.data
    default property alias content: body.data
    readonly property int iconColumn: 20
    readonly property int gap: 8
    Layout.fillWidth: true
    spacing: gap

    Item {
        id: iconSlot
        Layout.preferredWidth: row.iconColumn
        Layout.preferredHeight: row.iconColumn
        Layout.alignment: Qt.AlignVCenter
    }
    RowLayout {
        id: body
        Layout.fillWidth: true
        spacing: 6
    }
}
