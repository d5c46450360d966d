import QtQuick
import QtQuick.Layouts
import Torvane.Kit

// The capsule of a short-lived notice over the Home (the zoom badge and the undo bar at its foot,
// the paused-observation banner at the top of its log): its content in a row with 12 points
// between, 16 points at the sides and 9 above and below, on a rounded plate. These paddings do
// not grow with the zoom.
Rectangle {
    id: notice

    default property alias content: row.data
    property int alignment: Qt.AlignVCenter

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 18
    radius: height / 2
    color: Theme.controlBackground
    border.color: Theme.separator
    border.width: 1

    RowLayout {
        id: row
        x: 16
        y: 9
        spacing: 12
    }
}
