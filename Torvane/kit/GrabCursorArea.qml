import QtQuick

// The open hand over a part that can be dragged, the closed hand from the press (no movement
// needed) until the release. It shows the cursor only; the caller's own handlers do the drag.
Item {
    id: area

    readonly property bool pressed: press.active

    HoverHandler {
        cursorShape: area.pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
    }
    PointHandler {
        id: press
        acceptedButtons: Qt.LeftButton
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
    }
}
