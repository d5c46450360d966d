import QtQuick

// A soft shadow under a rounded shape, for a software renderer that draws no blur: a few
// translucent rounded rectangles, each a step wider than the one above it, whose stacked
// opacity adds up to `strength` under the shape and fades out toward its rim `blurRadius`
// beyond the shape's edge. Fill it to the shape; the shape is drawn over it.
Item {
    id: shadow

    property real cornerRadius: 0
    property real blurRadius: 10
    property real offsetX: 0
    property real offsetY: 0
    property real strength: 0.2
    property int layers: 6
    property color color: "black"

    enabled: false
    Accessible.ignored: true

    Repeater {
        model: shadow.layers
        Rectangle {
            readonly property real spread: (index + 1) * shadow.blurRadius / shadow.layers
            x: shadow.offsetX - spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.cornerRadius + spread
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.strength / shadow.layers)
        }
    }
}
