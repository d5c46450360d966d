import QtQuick

// Hover tracking (see MessageHoverTrackingBase) for the rows of a long transcript, by an area
// that holds the row's content: the row counts as hovered wherever the pointer is inside it, over
// its text and its own actions too, since an area keeps the hover while a control inside it takes
// the pointer. What covers the row from outside it (a floating composer, the scroll bar) takes the
// hover from it. Not a HoverHandler: this Qt adds every HoverHandler each hover reaches to a list
// that hovering never empties, and it hovers again after each frame that changed an item, so with
// the pointer resting over a long thread every row's handler would be added again at each
// message. An area's hover is kept with the item and forgotten as it leaves. The area stays on
// while the list scrolls (only the hover it reports is off), so that what the row holds stays
// enabled and the row under a still pointer is hovered again as soon as scrolling stops.
MessageHoverTrackingBase {
    default property alias content: area.data

    pointerInside: area.containsMouse

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
}
