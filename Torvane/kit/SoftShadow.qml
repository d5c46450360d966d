import QtQuick
import Torvane.Kit

// A soft shadow under a rounded shape, for a software renderer that draws no blur: a few
// translucent rounded rectangles, each a step wider than the one above it, whose stacked
// opacity adds up to `strength` under the shape and fades out toward its rim `blurRadius`
// beyond the shape's edge. Fill it to the shape; the shape is drawn over it. The steps are
// drawn once into a picture of its corners kept until the shadow's look changes
// (SoftShadowPicture).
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

    SoftShadowPicture {
        objectName: "softShadowPicture"
        smooth: false
        x: shadow.offsetX - shadow.blurRadius
        y: shadow.offsetY - shadow.blurRadius
        width: shadow.width + 2 * shadow.blurRadius
        height: shadow.height + 2 * shadow.blurRadius
        cornerRadius: shadow.cornerRadius
        reach: shadow.blurRadius
        strength: shadow.strength
        steps: shadow.layers
        color: shadow.color
    }
}
