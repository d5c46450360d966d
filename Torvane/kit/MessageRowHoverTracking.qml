import QtQuick

// Hover tracking (see MessageHoverTrackingBase) for the rows of a long transcript, by an area,
// which keeps the hover from what lies under it; nothing under a row needs it. Not a
// HoverHandler: this Qt adds every HoverHandler each hover reaches to a list that hovering never
// empties, and it hovers again after each frame that changed an item, so with the pointer
// resting over a long thread every row's handler would be added again at each message. An
// area's hover is kept with the item and forgotten as it leaves.
MessageHoverTrackingBase {
    pointerInside: area.containsMouse

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
}
