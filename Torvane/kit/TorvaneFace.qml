import QtQuick
import Torvane.Kit

// The product's face: a thick ring under two round eyes, standing on the baseline of text of
// the same point size. It can hop (the left eye, the right eye and the ring jump in turn, once a
// second) and fall asleep (the eyes close into bars, the ring sinks and a small "z" shows). A
// stopped hop lands first: the cycle runs on until its ring is down. With reduced motion it never
// hops and changes pose without animating. Not read by assistive technologies.
Item {
    id: face

    property bool hops: false
    property bool asleep: false
    property real pointSize: 90
    property color color: Theme.foreground
    readonly property bool hopping: hops && !MotionPreference.reduceMotion
    // When the running hops began (ms since the epoch), or 0 while the face is still.
    property real hopStart: 0
    property real fold: asleep ? 1 : 0
    // Milliseconds since the epoch; the tests replace it.
    property var now: function() { return Date.now() }
    // The item's own baseline, so that layouts aligning on baselines stand it on the text's.
    baselineOffset: still.markBaseline

    implicitWidth: still.markWidth
    implicitHeight: still.markHeight
    Accessible.ignored: true

    // A quarter-second spring without overshoot. Qt's spring steps its stiffness once a frame
    // rather than per second: the stiffness of a 0.25 s response in per-second terms (4π²/0.25)
    // made the fold swing ever wider and the animation never end, redrawing the dock at rest.
    Behavior on fold {
        enabled: !MotionPreference.reduceMotion
        SpringAnimation { spring: 10; damping: 0.8; epsilon: 0.001 }
    }

    function updateHop() {
        if (hopping) {
            landing.stop()
            if (hopStart === 0)
                hopStart = now()
        } else if (hopStart !== 0) {
            const wait = MessageKit.hopLandingWait((now() - hopStart) / 1000)
            if (wait > 0) {
                landing.interval = Math.ceil(wait * 1000)
                landing.restart()
            } else {
                hopStart = 0
            }
        }
    }
    onHoppingChanged: updateHop()
    Component.onCompleted: updateHop()
    Timer {
        id: landing
        onTriggered: face.hopStart = 0
    }

    ProductMark {
        id: still
        visible: face.hopStart === 0
        anchors.fill: parent
        kind: ProductMark.Face
        pointSize: face.pointSize
        fold: face.fold
        color: face.color
    }
    Loader {
        anchors.fill: parent
        active: face.hopStart !== 0
        sourceComponent: AnimatedLayers {
            Repeater {
                // part, begin within the cycle (s), rise (design units)
                model: [[0, 0, 80], [1, 0.15, 80], [2, 0.30, 32]]
                ProductMark {
                    id: part
                    required property var modelData
                    width: face.width
                    height: face.height
                    kind: ProductMark.Face
                    part: modelData[0]
                    pointSize: face.pointSize
                    fold: face.fold
                    color: face.color
                    // The cycle's phase runs from where the running hops are now, so parts made
                    // later join them in step instead of starting over.
                    property real phase: 0
                    transform: Translate {
                        y: -MessageKit.hopRise(part.phase, part.modelData[1])
                           * part.modelData[2] * part.designScale
                    }
                    NumberAnimation on phase {
                        id: cycle
                        running: false
                        loops: Animation.Infinite
                        duration: 1000
                    }
                    Component.onCompleted: {
                        const start = (((face.now() - face.hopStart) % 1000) + 1000) % 1000 / 1000
                        cycle.from = start
                        cycle.to = start + 1
                        cycle.start()
                    }
                }
            }
        }
    }
    // The "z" is made only while the face sleeps or folds back: most faces never do, and its
    // text alone loads the font's heaviest weight, which most screens draw nowhere else.
    Loader {
        objectName: "torvaneFaceSleep"
        active: face.fold > 0
        x: face.width + 0.04 * face.pointSize
        y: 0.5 * face.pointSize - height
        sourceComponent: Text {
            text: "z"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 0.6 * face.pointSize
            font.weight: Font.Black
            color: Qt.rgba(face.color.r, face.color.g, face.color.b, 0.6)
            opacity: face.fold
        }
    }
}
