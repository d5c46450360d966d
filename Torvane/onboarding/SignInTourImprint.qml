import QtQuick
import Torvane.Overlays

// One of the sign-in tour's imprints: a beat's words left where its card was, printed at once
// as the card fades over it and cleared in a fade at the loop's end. Its own file, loaded when
// its beat first prints it, so that the tour's screen loads none of the card's types before.
InteractionOverlayContent {
    id: imprint
    // Whether its beat's words are printed now.
    property bool printed: false
    // Where it lies, its top left.
    property point origin
    // The clearing fade's cubic curve.
    property var fadeCurve: []

    isTextSelectable: false
    topInset: 25.5
    titleOverhang: 0
    width: implicitWidth
    height: implicitHeight
    // A fractional height moves it down by half the fraction.
    x: origin.x
    y: origin.y + (Math.ceil(implicitHeight) - implicitHeight) / 2
    visible: opacity > 0
    opacity: 0
    Component.onCompleted: if (printed) opacity = 1
    onPrintedChanged: {
        if (printed) {
            clearing.stop()
            opacity = 1
        } else {
            clearing.restart()
        }
    }
    NumberAnimation {
        id: clearing
        target: imprint
        property: "opacity"
        to: 0
        duration: 800
        easing.type: Easing.BezierSpline
        easing.bezierCurve: imprint.fadeCurve
    }
}
