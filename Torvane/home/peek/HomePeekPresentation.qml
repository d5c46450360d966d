import QtQuick
import Torvane.Kit
import Torvane.Overlays
import Torvane.Home.Peek

// The peek card's shape: its content on the window's backdrop, rounded by the peek's corner
// radius while it floats and square once it grows into the Home window (the corners follow the
// grow's 0.35 s). The content keeps inside the rounded shape by its own insets; X11 Qt Quick has
// no rounded clip. While a sent message hops into the dock the card collapses into the dock's
// dot with a check mark; grown into the Home it would only shrink and fade.
Item {
    id: presentation
    objectName: "peekPresentation"

    required property HomePeek peek
    default property alias content: body.data
    readonly property real radius: peek.isPeeking ? peek.cornerRadius : 0
    readonly property alias collapsing: collapsing
    // The clock the collapse is drawn on: the system's unless a test gives its own.
    property OverlayTimers timers: null

    // Without a compositor the panel is not translucent: it is cut to the card's rounded shape
    // (as a card that fills its panel is), so no square corners of the window show past it.
    function shapeWindow() {
        const window = Window.window
        if (window && window.shapeTo !== undefined)
            window.shapeTo(Qt.rect(0, 0, width, height), backdrop.radius)
    }
    onWidthChanged: shapeWindow()
    onHeightChanged: shapeWindow()
    Window.onWindowChanged: shapeWindow()

    CollapsesIntoDot {
        id: collapsing
        objectName: "peekCollapse"
        anchors.fill: parent
        collapse: presentation.peek.collapse
        cornerRadius: presentation.peek.cornerRadius
        symbol: "checkmark"
        isActive: presentation.peek.isPeeking
        timers: presentation.timers

        Item {
            width: presentation.width
            height: presentation.height
            Rectangle {
                id: backdrop
                objectName: "peekBackdrop"
                anchors.fill: parent
                radius: presentation.radius
                color: Theme.background
                border.width: 0.5
                border.color: Theme.separator
                onRadiusChanged: presentation.shapeWindow()
                // Only the squaring off as the peek grows into the Home is drawn; an opening
                // peek and a new composer height take their corners at once, or the card would
                // open square (and, cut to its radius, show the window's square corners).
                Behavior on radius {
                    enabled: !MotionPreference.reduceMotion && targetValue === 0
                    NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
                }
            }
            Item {
                id: body
                anchors.fill: parent
            }
        }
    }
}
