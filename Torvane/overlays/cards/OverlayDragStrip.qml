import QtQuick
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays

// The strip along a card's top that moves the window the card is in: three dots, grey at rest
// and in the accent colour while hovered over a faint accent band that reaches the card's edges.
// In an overlay panel the panel follows the pointer itself; in another window the window
// manager moves it.
Item {
    id: strip
    objectName: "overlayDragStrip"

    property real zoom: 1
    readonly property var sizes: HomeFonts.cardSizes(zoom)
    readonly property bool hovered: hover.hovered
    readonly property bool dragging: drag.active

    implicitHeight: sizes.dragArea
    Accessible.role: Accessible.Grip
    Accessible.name: "Drag overlay"

    // The band, drawn as one layer so its square lower part and its rounded top blend as one.
    Item {
        x: -strip.sizes.padding
        y: -strip.sizes.padding
        width: strip.width + 2 * strip.sizes.padding
        height: strip.height + strip.sizes.padding
        opacity: strip.hovered || strip.dragging ? 0.08 : 0
        layer.enabled: opacity > 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
        Rectangle {
            anchors.fill: parent
            radius: strip.sizes.corner
            color: Theme.accent
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height / 2
            color: Theme.accent
        }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: strip.sizes.controlTop + (strip.sizes.controlRow - strip.sizes.dot) / 2
        spacing: strip.sizes.dot
        Repeater {
            model: 3
            Rectangle {
                width: strip.sizes.dot
                height: strip.sizes.dot
                radius: width / 2
                color: strip.hovered || strip.dragging ? Theme.accent : Theme.secondary
            }
        }
    }
    HoverHandler {
        id: hover
    }
    // The kit's grab cursor: open over the strip, closed from the press.
    GrabCursorArea {
        anchors.fill: parent
    }
    DragHandler {
        id: drag
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            const window = strip.Window.window
            if (!active || !window)
                return
            const from = strip.mapToGlobal(centroid.pressPosition.x, centroid.pressPosition.y)
            if (window.beginMove !== undefined)
                window.beginMove(from)
            else
                window.startSystemMove()
        }
    }
}
