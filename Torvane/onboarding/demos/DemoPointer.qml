import QtQuick
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Onboarding.Demos

// The pretend pointer of a scene, over the whole stage: the rings of its recent clicks, and the
// pointer itself in its look, the user's black arrow (`Yours`), the product's accent arrow with
// the face badge (`Torvane`) or the product mark (`TorvaneMark`). It follows its DemoCursor
// with each change's motion, fades in and out, shrinks while pressed (about its tip, or about
// the mark's point) and never takes the pointer from the scene beneath.
Item {
    id: pointer

    enum Look { Yours, Torvane, TorvaneMark }

    property DemoCursor cursor: null
    property int look: DemoPointer.Yours
    property size size: Qt.size(DemoKit.setupDemoSize.width, DemoKit.setupDemoSize.height)
    // The springs' timers (none of the pointer's motions is a spring today).
    property OverlayTimers timers: null
    readonly property bool isMark: look === DemoPointer.TorvaneMark
    // Where the pointer is drawn now, for what rides along with it.
    readonly property real shownX: px.shown
    readonly property real shownY: py.shown

    width: size.width
    height: size.height
    enabled: false

    DemoAnimated {
        id: px
        value: pointer.cursor ? pointer.cursor.x : 0
        motion: pointer.cursor ? pointer.cursor.xMotion : undefined
        timers: pointer.timers
    }
    DemoAnimated {
        id: py
        value: pointer.cursor ? pointer.cursor.y : 0
        motion: pointer.cursor ? pointer.cursor.yMotion : undefined
        timers: pointer.timers
    }
    DemoAnimated {
        id: presence
        value: pointer.cursor && pointer.cursor.isVisible ? 1 : 0
        motion: pointer.cursor ? pointer.cursor.isVisibleMotion : undefined
        timers: pointer.timers
    }
    DemoAnimated {
        id: press
        value: pointer.cursor && pointer.cursor.isPressed ? 1 : 0
        motion: pointer.cursor ? pointer.cursor.isPressedMotion : undefined
        timers: pointer.timers
    }

    Repeater {
        model: pointer.cursor ? pointer.cursor.clicks : null
        ClickRing {
            objectName: "demoClickRing"
            size: 26
            x: clickX - 13
            y: clickY - 13
        }
    }

    // ---- the arrow: its tip on the pointer
    Item {
        id: arrow
        objectName: "demoPointerArrow"
        visible: !pointer.isMark && presence.shown > 0
        opacity: presence.shown
        x: px.shown
        y: py.shown
        width: DemoKit.arrowSize.width
        height: DemoKit.arrowSize.height
        transformOrigin: Item.TopLeft
        scale: 1 - 0.15 * press.shown
        readonly property color fill: pointer.look === DemoPointer.Torvane ? Theme.accent : "black"

        // The shadow: black at 30 %, 1 below, a faint wider copy for its softness.
        Shape {
            y: 1
            opacity: 0.3
            ShapePath {
                fillColor: "black"
                strokeColor: Qt.rgba(0, 0, 0, 0.5)
                strokeWidth: 2
                joinStyle: ShapePath.RoundJoin
                PathPolyline { path: TourCursorShape.points(Qt.rect(0, 0, arrow.width, arrow.height)) }
            }
        }
        Shape {
            ShapePath {
                fillColor: arrow.fill
                strokeColor: "white"
                strokeWidth: 1.5
                joinStyle: ShapePath.RoundJoin
                capStyle: ShapePath.FlatCap
                miterLimit: 10
                PathPolyline { path: TourCursorShape.points(Qt.rect(0, 0, arrow.width, arrow.height)) }
            }
        }
        // The product's badge below and right of the tip.
        Rectangle {
            objectName: "demoPointerBadge"
            visible: pointer.look === DemoPointer.Torvane
            x: 11
            y: 13
            width: face.width + 8
            height: face.height
            radius: height / 2
            color: Theme.accent
            TorvaneFace {
                id: face
                x: 4
                pointSize: 10
                color: "white"
                hops: false
                asleep: false
            }
        }
    }

    // ---- the mark: its point (6, 9) on the pointer
    Item {
        id: mark
        objectName: "demoPointerMark"
        readonly property rect frame: DemoKit.markFrame(Qt.point(px.shown, py.shown))
        visible: pointer.isMark && presence.shown > 0
        opacity: presence.shown
        x: frame.x
        y: frame.y
        width: frame.width
        height: frame.height
        transform: Scale {
            origin.x: DemoKit.markAnchor.x
            origin.y: DemoKit.markAnchor.y
            xScale: 1 - 0.15 * press.shown
            yScale: 1 - 0.15 * press.shown
        }
        TorvaneMarkShape {
            x: -2
            y: -1
            width: parent.width + 4
            height: parent.height + 4
            inset: 2
            fillColor: Qt.rgba(0, 0, 0, 0.3)
            opacity: 1
        }
        TorvaneMarkShape {
            x: -2
            y: -2
            width: parent.width + 4
            height: parent.height + 4
            inset: 2
            fillColor: "black"
            strokeColor: "white"
            strokeWidth: 2.2
        }
    }
}
