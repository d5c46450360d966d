import QtQuick
import Torvane.Kit

// The background of the peek's composer row, which moves the peek: a drag on it moves the panel
// (the overlay panel follows the pointer itself, another window asks the window manager), with
// the open hand over it and the closed hand while pressed. It draws nothing, and it takes the
// first click on an inactive peek like any other.
Item {
    id: area
    objectName: "peekDragArea"

    readonly property bool dragging: drag.active
    Accessible.ignored: true

    GrabCursorArea {
        anchors.fill: parent
    }
    DragHandler {
        id: drag
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            const window = area.Window.window
            if (!active || !window)
                return
            const from = area.mapToGlobal(centroid.pressPosition.x, centroid.pressPosition.y)
            if (window.beginMove !== undefined)
                window.beginMove(from)
            else
                window.startSystemMove()
        }
    }
}
