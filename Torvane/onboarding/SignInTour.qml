import QtQuick
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding
import Torvane.Onboarding.Demos

// The sign-in screen's acted-out tour, over the whole screen: a scripted pointer glides in,
// shows the assistant's label, clicks, and the label becomes a card whose words stay printed
// behind it when it fades. The script (SignInTourScript) says what shows and where; this view
// draws it with the overlay cards and the pointer icon, and runs the animation of each change.
//
// The layer takes no pointer events but over an open card, and nothing of it is on the
// accessibility bus, so the sign-in controls beneath stay usable by pointer and by agents. With
// reduced motion on when it starts, it stays blank.
Item {
    id: tour
    objectName: "signInTour"

    property real topClearance: 0
    // The session whose continuous clock the script waits on.
    property QtObject session: null
    // The timers the script and the springs step on instead (tests hand in their own).
    property OverlayTimers timers: null
    readonly property SignInTourScript script: tourScript
    readonly property real s: tourScript.scale
    // The label's font: the body size the overlays saw when the tour was made.
    readonly property real labelFontSize: labelFontBase * s
    property real labelFontBase: 13
    // Whether the tour is on screen: its script runs and the overlay text is raised meanwhile.
    readonly property bool shown: visible && Window.window !== null && Window.window.visible

    // The cubic curves of the view framework's named easings.
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
    readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    SignInTourScript {
        id: tourScript
        topClearance: tour.topClearance
        size: Qt.size(tour.width, tour.height)
        reduceMotion: MotionPreference.reduceMotion
        motionKnown: MotionPreference.known
        timers: tour.timers
        session: tour.session
    }
    PointerFollower {
        active: tour.shown
    }
    AccessibilityHiddenLayer {
        item: tour
    }

    // Started and stopped after the turn that changed it, once everything handed in (the
    // timers, the motion preference) has reached the script.
    function followShown() {
        // Gone meanwhile: nothing to start or stop.
        if (!tourScript)
            return
        if (shown)
            tourScript.appear()
        else
            tourScript.disappear()
    }
    Component.onCompleted: {
        labelFontBase = OverlayTypography.systemBodySize
        Qt.callLater(followShown)
    }
    Component.onDestruction: tourScript.disappear()
    onShownChanged: Qt.callLater(followShown)

    // ---- the imprints: each beat's words left behind by its card, never under the pointer
    Item {
        id: imprintLayer
        anchors.fill: parent
        enabled: false

        Repeater {
            model: tourScript.beats
            // Each imprint is made when its beat first prints it, then kept: every loop prints
            // it again.
            Loader {
                id: imprintSlot
                readonly property bool printed: tourScript.imprints.indexOf(index) >= 0
                active: false
                onPrintedChanged: if (printed) active = true
                source: "SignInTourImprint.qml"
                onLoaded: {
                    item.objectName = "tourImprint" + index
                    item.title = modelData.title
                    item.text = modelData.message
                    item.fadeCurve = tour.easeInOut
                    item.maximumTextWidth = Qt.binding(() => tourScript.textWidth)
                    item.origin = Qt.binding(() => (tourScript.layoutRevision,
                                                    tourScript.imprintOrigin(
                                                        tourScript.stopPointOf(index))))
                    item.printed = Qt.binding(() => imprintSlot.printed)
                }
            }
        }
    }

    // ---- the pointer's animated place; the label and the clicks follow it
    property real pointerX: 0
    property real pointerY: 0
    NumberAnimation {
        id: glideX
        target: tour
        property: "pointerX"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.45, 0.05, 0.25, 1, 1, 1]
    }
    NumberAnimation {
        id: glideY
        target: tour
        property: "pointerY"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.3, 0.25, 0.2, 1, 1, 1]
    }
    Connections {
        target: tourScript
        function onCursorChanged() {
            glideX.stop()
            glideY.stop()
            if (tourScript.glideDuration > 0) {
                glideX.duration = glideY.duration = tourScript.glideDuration * 1000
                glideX.to = tourScript.cursorX
                glideY.to = tourScript.cursorY
                glideX.start()
                glideY.start()
            } else {
                tour.pointerX = tourScript.cursorX
                tour.pointerY = tourScript.cursorY
            }
        }
        function onHintChanged() {
            if (tourScript.hintBeat >= 0) {
                label.shownText = tourScript.hintText
                labelOut.jump(label.presence)
                labelIn.restart()
            } else {
                labelIn.stop()
                labelOut.jump(label.presence)
                labelOut.to = 0
            }
        }
        function onOpenBeatChanged() {
            if (tourScript.openBeat >= 0) {
                card.shownBeat = tourScript.openBeat
                cardOut.stop()
                cardIn.jump(card.presence)
                cardIn.to = 1
            } else {
                cardIn.jump(card.presence)
                cardOut.restart()
            }
        }
        function onClickGlyphChanged() {
            if (tourScript.hasClickGlyph) {
                glyphFace.active = true
                glyphOut.stop()
                if (glyph.presence <= 0)
                    glyphSpot.jumpToPoint(tourScript.clickGlyphAt)
                else
                    glyphSpot.toPoint = tourScript.clickGlyphAt
                glyphIn.jump(glyph.presence)
                glyphIn.to = 1
            } else {
                glyphIn.jump(glyph.presence)
                glyphOut.restart()
            }
        }
    }

    // ---- the label: the assistant's pointer icon with the beat's hint, riding with the pointer
    CursorAdaptiveIcon {
        id: label
        objectName: "tourLabel"
        property string shownText
        property real presence: 0
        readonly property point origin: tourScript.labelOrigin(Qt.point(tour.pointerX,
                                                                         tour.pointerY))
        x: origin.x
        y: origin.y
        width: implicitWidth
        height: implicitHeight
        symbolName: "circle"
        text: shownText
        isRunning: false
        fontSize: tour.labelFontSize
        contrast: tourScript.contrast
        reminder: ""
        startsWithReminder: false
        namesWindow: false
        timers: tour.timers
        visible: presence > 0.001
        opacity: Math.max(0, Math.min(1, presence))
        scale: 0.85 + 0.15 * presence
        transformOrigin: Item.TopLeft
        // The sample follows the label as it rides with the pointer.
        onVisibleChanged: visible ? tourScript.sampleLabel(label) : tourScript.stopSampling()
        onXChanged: if (visible) tourScript.sampleLabel(label)
        onYChanged: if (visible) tourScript.sampleLabel(label)
    }
    NumberAnimation {
        id: labelIn
        target: label
        property: "presence"
        to: 1
        duration: 200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: tour.easeOut
    }
    DockSpringAnimator {
        id: labelOut
        response: 0.35
        dampingFraction: 0.85
        timers: tour.timers
        onValueChanged: if (running) label.presence = value
        onSettled: label.presence = value
    }

    // ---- the card: the overlay detail card of the open beat, which alone takes the pointer
    Item {
        id: card
        objectName: "tourCard"
        property int shownBeat: -1
        property real presence: 0
        readonly property var beat: shownBeat >= 0 ? tourScript.beats[shownBeat] : null
        x: tourScript.panelOrigin.x
        y: tourScript.panelOrigin.y
        width: cardParts.item ? cardParts.item.width : 0
        height: cardParts.item ? cardParts.item.height : 0
        visible: presence > 0.001
        opacity: Math.max(0, Math.min(1, presence))

        // Made when the first card opens, then kept: every loop opens it again. Until then (and
        // with reduced motion, for good) none of its parts exist.
        Loader {
            id: cardParts
            active: card.shownBeat >= 0
            source: "SignInTourCard.qml"
            onLoaded: {
                item.title = Qt.binding(() => card.beat ? card.beat.title : "")
                item.text = Qt.binding(() => card.beat ? card.beat.message : "")
                item.columnWidth = Qt.binding(() => tourScript.overlayWidth)
                item.fading = Qt.binding(() => card.visible && card.presence < 1)
            }
        }
    }
    DockSpringAnimator {
        id: cardIn
        response: 0.35
        dampingFraction: 0.85
        timers: tour.timers
        onValueChanged: if (running) card.presence = value
        onSettled: card.presence = value
    }
    NumberAnimation {
        id: cardOut
        target: card
        property: "presence"
        to: 0
        duration: 500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: tour.easeInOut
    }

    // ---- the clicks' rings
    Item {
        anchors.fill: parent
        enabled: false
        Repeater {
            model: tourScript.clicks
            ClickRing {
                objectName: "tourClickRing"
                readonly property rect frame: tourScript.ringFrame(Qt.point(clickX, clickY))
                size: frame.width
                x: frame.x
                y: frame.y
            }
        }
    }

    // ---- the glyph of the secondary click over the last click
    Item {
        id: glyph
        objectName: "tourClickGlyph"
        property real presence: 0
        readonly property rect frame: tourScript.glyphFrame(glyphSpot.point)
        width: frame.width
        height: frame.width
        x: frame.x
        y: frame.y
        enabled: false
        visible: presence > 0.001
        opacity: Math.max(0, Math.min(1, presence))
        scale: 0.5 + 0.5 * presence

        // Made by its file at the first click, then kept: every loop clicks again. Until then
        // (and with reduced motion, for good) the badge does not exist.
        Loader {
            id: glyphFace
            active: false
            source: "ClickGlyph.qml"
            onLoaded: {
                item.size = Qt.binding(() => glyph.width)
                item.gesture = Qt.binding(() => PointerKind.gesture)
            }
        }
    }
    DockSpringAnimator {
        id: glyphSpot
        response: 0.3
        dampingFraction: 0.7
        timers: tour.timers
    }
    DockSpringAnimator {
        id: glyphIn
        response: 0.3
        dampingFraction: 0.7
        timers: tour.timers
        onValueChanged: if (running) glyph.presence = value
        onSettled: glyph.presence = value
    }
    NumberAnimation {
        id: glyphOut
        target: glyph
        property: "presence"
        to: 0
        duration: 300
        easing.type: Easing.BezierSpline
        easing.bezierCurve: tour.easeOut
    }

    // ---- the pointer: the black arrow outlined in white, its tip on the script's point
    Item {
        id: pointer
        objectName: "tourPointer"
        x: tour.pointerX
        y: tour.pointerY
        width: 12 * tour.s
        height: 16 * tour.s
        enabled: false
        visible: tourScript.showsCursor
        transformOrigin: Item.TopLeft
        scale: pressScale
        property real pressScale: tourScript.isPressed ? 0.85 : 1
        Behavior on pressScale {
            NumberAnimation {
                duration: tourScript.isPressed ? 35 : 55
                easing.type: Easing.BezierSpline
                easing.bezierCurve: tour.easeOut
            }
        }

        // The arrow is drawn once into a picture that each frame places: drawn live, its
        // outlined shapes would be filled again at every step of a glide, the outline's spans
        // split over Qt's thread pool and its threads woken each frame. The picture reaches past
        // the arrow by its outline and its shadow.
        Item {
            id: arrow
            objectName: "tourPointerPicture"
            readonly property real reach: Math.ceil(2 * tour.s) + 2
            x: -reach
            y: -reach
            width: pointer.width + 2 * reach
            height: pointer.height + 2 * reach
            layer.enabled: true
            // Placed whole pixels apart, it stays as crisp as drawn; smoothed only while a press
            // scales it.
            layer.smooth: pointer.scale !== 1

            Item {
                x: arrow.reach
                y: arrow.reach
                width: pointer.width
                height: pointer.height
                // The shadow: black at 30 %, 1 below, softened by a wider faint copy.
                Shape {
                    x: 0
                    y: 1
                    opacity: 0.3
                    ShapePath {
                        fillColor: "black"
                        strokeColor: Qt.rgba(0, 0, 0, 0.5)
                        strokeWidth: 2 * tour.s
                        joinStyle: ShapePath.RoundJoin
                        PathPolyline {
                            path: TourCursorShape.points(Qt.rect(0, 0, pointer.width,
                                                                 pointer.height))
                        }
                    }
                }
                Shape {
                    objectName: "tourPointerShape"
                    ShapePath {
                        fillColor: "black"
                        strokeColor: "white"
                        strokeWidth: 1.5 * tour.s
                        joinStyle: ShapePath.RoundJoin
                        miterLimit: 10
                        PathPolyline {
                            path: TourCursorShape.points(Qt.rect(0, 0, pointer.width,
                                                                 pointer.height))
                        }
                    }
                }
            }
        }
    }
}
