import QtQuick

// Still parts stacked back to front, each pinned to the top-left corner at its own size, for the
// caller to move, fade or turn: each part is drawn once into its own layer and an animation only
// changes the layer's transform or opacity, so no part is drawn again per frame. It never takes
// a press.
Item {
    id: layers

    default property alias parts: stack.data
    readonly property alias layers: stack.children

    Item {
        id: stack
        anchors.fill: parent
    }
}
