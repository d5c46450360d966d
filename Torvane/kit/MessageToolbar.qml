import QtQuick
import Torvane.Kit

// A row of toolbar icons in one capsule, every icon scaled by `toolbarScale`. The glass of other
// desktops has no X11 counterpart: the capsule is a plain fill of the control background.
Rectangle {
    id: bar

    property real toolbarScale: 1
    // Between the icons.
    property alias spacing: row.spacing
    default property alias icons: row.data

    implicitWidth: row.implicitWidth + 8 * toolbarScale
    implicitHeight: row.implicitHeight + 8 * toolbarScale
    radius: height / 2
    color: Theme.controlBackground
    border.width: 0.5
    border.color: Theme.separator

    Row {
        id: row
        anchors.centerIn: parent
    }
}
