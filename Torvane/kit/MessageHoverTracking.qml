import QtQuick

// Senses whether the pointer is over its parent, and how much room the visible area leaves above
// it. It never takes a press. Inside a transcript row (given the row's cell) it is off while the
// list scrolls, so hover looks and tooltips vanish then; when scrolling stops, the row under the
// pointer is hovered again without the pointer moving. With `raisesRow` the hovered row is lifted
// over its neighbours for as long as it is hovered.
Item {
    id: tracking

    property var cell: null
    property bool raisesRow: false
    readonly property bool hovered: area.containsMouse && enabled
    // Taken when hover begins: the distance from the anchor's top to the top of the nearest
    // clipping ancestor, or of the window.
    property real headroom: Infinity

    anchors.fill: parent
    enabled: !(cell && cell.isScrolling)

    function measureHeadroom() {
        let reference = tracking.parent
        while (reference && !reference.clip)
            reference = reference.parent
        const top = tracking.mapToItem(reference, 0, 0).y
        return top
    }
    onHoveredChanged: {
        if (hovered)
            headroom = measureHeadroom()
        if (raisesRow && cell)
            cell.isRaised = hovered
    }
    Component.onDestruction: if (raisesRow && cell && hovered) cell.isRaised = false

    // An area rather than a HoverHandler: this Qt adds every HoverHandler each hover reaches to
    // a list that hovering never empties, and it hovers again after each frame that changed an
    // item, so with the pointer resting over a long thread every row's handler would be added
    // again at each message. An area's hover is kept with the item and forgotten as it leaves.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
}
