import QtQuick

// Senses whether the pointer is over its parent, and how much room the visible area leaves above
// it. It never takes a press. Inside a transcript row (given the row's cell) it is off while the
// list scrolls, so hover looks and tooltips vanish then; when scrolling stops, the row under the
// pointer is hovered again without the pointer moving. With `raisesRow` the hovered row is lifted
// over its neighbours for as long as it is hovered. What senses the pointer is the form's own:
// MessageHoverTracking, or MessageRowHoverTracking in a long transcript's rows.
Item {
    id: tracking

    property var cell: null
    property bool raisesRow: false
    // Set by the form: whether the pointer is over the tracker.
    property bool pointerInside: false
    // Off, the tracker senses nothing. Not `enabled`, which a disabled control passes down: the
    // pointer over a disabled control still counts (its tooltip still shows).
    property bool active: true
    readonly property bool scrolling: !!cell && cell.isScrolling
    readonly property bool hovered: pointerInside && active && !scrolling
    // Taken when hover begins: the distance from the anchor's top to the top of the nearest
    // clipping ancestor, or of the window.
    property real headroom: Infinity

    anchors.fill: parent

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
}
