import QtQuick
import QtQuick.Shapes
import Torvane.Overlays

// The small white glyph of the gesture that opens a card: a mouse with its right button filled,
// or a touchpad with two fingers, or with one finger in the corner that clicks. 14 wide at zoom 1;
// while it shows, the pointer device is watched.
Item {
    id: glyph

    // "rightClick", "twoFingerClick", "cornerRight" or "cornerLeft" (PointerKind.gesture).
    property string gesture: PointerKind.gesture
    property real zoom: 1
    property color color: "white"

    readonly property bool isMouse: gesture === "rightClick"
    readonly property real line: 1.2 * zoom

    implicitWidth: 14 * zoom
    implicitHeight: (isMouse ? 13 : 10.5) * zoom
    Accessible.ignored: true

    PointerFollower {
        active: glyph.visible
    }

    // A rounded rectangle as a path, its corners of radius r.
    function rounded(x, y, w, h, r) {
        return "M " + (x + r) + " " + y + " H " + (x + w - r)
            + " A " + r + " " + r + " 0 0 1 " + (x + w) + " " + (y + r)
            + " V " + (y + h - r)
            + " A " + r + " " + r + " 0 0 1 " + (x + w - r) + " " + (y + h)
            + " H " + (x + r)
            + " A " + r + " " + r + " 0 0 1 " + x + " " + (y + h - r)
            + " V " + (y + r)
            + " A " + r + " " + r + " 0 0 1 " + (x + r) + " " + y + " Z"
    }

    // ---- the mouse: a body 9 × 13, its right button filled, the divider and the buttons' edge
    Shape {
        id: mouse
        objectName: "mouseGlyph"
        visible: glyph.isMouse
        x: (glyph.width - 9 * glyph.zoom) / 2
        width: 9 * glyph.zoom
        height: 13 * glyph.zoom

        readonly property real z_: glyph.zoom
        readonly property real half: glyph.line / 2

        ShapePath {
            strokeColor: glyph.color
            strokeWidth: glyph.line
            fillColor: "transparent"
            PathSvg {
                path: glyph.rounded(mouse.half, mouse.half, 9 * mouse.z_ - glyph.line,
                                    13 * mouse.z_ - glyph.line, 4.5 * mouse.z_ - mouse.half)
            }
        }
        // The right button: the top-right quarter of the body, under its round corner.
        ShapePath {
            strokeColor: "transparent"
            fillColor: glyph.color
            PathSvg {
                path: "M " + 4.5 * mouse.z_ + " 0 H " + 4.5 * mouse.z_
                    + " A " + 4.5 * mouse.z_ + " " + 4.5 * mouse.z_ + " 0 0 1 " + 9 * mouse.z_
                    + " " + 4.5 * mouse.z_ + " V " + 5.5 * mouse.z_ + " H " + 4.5 * mouse.z_
                    + " Z"
            }
        }
        // The divider, 1 × 5.5 at the top centre, and the buttons' lower edge, 9 × 1 at 5.
        ShapePath {
            strokeColor: "transparent"
            fillColor: glyph.color
            PathSvg {
                path: "M " + 4 * mouse.z_ + " 0 h " + mouse.z_ + " v " + 5.5 * mouse.z_
                    + " h " + -mouse.z_ + " Z M 0 " + 5 * mouse.z_ + " h " + 9 * mouse.z_
                    + " v " + mouse.z_ + " h " + -9 * mouse.z_ + " Z"
            }
        }
    }

    // ---- the touchpad: 14 × 10.5, two fingers in the middle or one in a bottom corner
    Shape {
        id: pad
        objectName: "trackpadGlyph"
        visible: !glyph.isMouse
        width: 14 * glyph.zoom
        height: 10.5 * glyph.zoom

        readonly property real z_: glyph.zoom
        readonly property real half: glyph.line / 2
        readonly property bool corner: glyph.gesture === "cornerRight"
                                       || glyph.gesture === "cornerLeft"
        // A finger's dot, and how far a corner's dot sits from the pad's edges.
        readonly property real d: 3 * glyph.zoom
        readonly property real inset: 2.2 * glyph.zoom

        ShapePath {
            strokeColor: glyph.color
            strokeWidth: glyph.line
            fillColor: "transparent"
            PathSvg {
                path: glyph.rounded(pad.half, pad.half, 14 * pad.z_ - glyph.line,
                                    10.5 * pad.z_ - glyph.line, 2.5 * pad.z_ - pad.half)
            }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: glyph.color
            PathSvg {
                path: pad.corner
                      ? glyph.rounded(glyph.gesture === "cornerRight"
                                      ? 14 * pad.z_ - pad.inset - pad.d : pad.inset,
                                      10.5 * pad.z_ - pad.inset - pad.d, pad.d, pad.d, pad.d / 2)
                      : glyph.rounded(7 * pad.z_ - pad.d - pad.z_, 5.25 * pad.z_ - pad.d / 2,
                                      pad.d, pad.d, pad.d / 2) + " "
                        + glyph.rounded(7 * pad.z_ + pad.z_, 5.25 * pad.z_ - pad.d / 2,
                                        pad.d, pad.d, pad.d / 2)
            }
        }
    }
}
