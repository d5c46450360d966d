import QtQuick

// Hover tracking (see MessageHoverTrackingBase) that lets the hover pass: whatever lies under or
// around it still gets it, the controls it holds and its parent's own hover and pointer.
MessageHoverTrackingBase {
    id: tracking

    pointerInside: handler.hovered

    HoverHandler {
        id: handler
        enabled: tracking.active && !tracking.scrolling
    }
}
