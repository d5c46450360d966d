import QtQuick
import QtQuick.Shapes
import Torvane.Kit

// The hover light behind a rail row: the primary colour at 0.12 over the row grown by `reach`
// on each edge, easing in and out over 0.12 s. It fills its parent and stays behind it, so it
// never changes the row's size; the row tells it when the pointer is on it. A light that reaches
// a corner of the rail's rounded surface rounds that corner with it (`corners`).
Item {
    id: light

    // Edges by which the light reaches past the row: {top, left, bottom, right}.
    property var reach: ({top: 0, left: 0, bottom: 0, right: 0})
    // Radii of the light's own corners: {topLeft, topRight, bottomRight, bottomLeft}.
    property var corners: ({topLeft: 0, topRight: 0, bottomRight: 0, bottomLeft: 0})
    property bool isHovered: false

    anchors.fill: parent
    z: -1
    Accessible.ignored: true

    Shape {
        id: shape
        objectName: "rowLight"
        x: -light.reach.left
        y: -light.reach.top
        width: light.width + light.reach.left + light.reach.right
        height: light.height + light.reach.top + light.reach.bottom
        opacity: light.isHovered ? 0.12 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
        ShapePath {
            fillColor: Theme.foreground
            strokeWidth: -1
            PathSvg {
                path: {
                    const w = shape.width, h = shape.height
                    const limit = Math.min(w, h) / 2
                    const r = function(v) { return Math.max(0, Math.min(v || 0, limit)) }
                    const tl = r(light.corners.topLeft), tr = r(light.corners.topRight)
                    const br = r(light.corners.bottomRight), bl = r(light.corners.bottomLeft)
                    return `M ${tl} 0 L ${w - tr} 0 A ${tr} ${tr} 0 0 1 ${w} ${tr} `
                         + `L ${w} ${h - br} A ${br} ${br} 0 0 1 ${w - br} ${h} `
                         + `L ${bl} ${h} A ${bl} ${bl} 0 0 1 0 ${h - bl} `
                         + `L 0 ${tl} A ${tl} ${tl} 0 0 1 ${tl} 0 Z`
                }
            }
        }
    }
}
