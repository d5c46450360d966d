import QtQuick
import Torvane.Kit
import Torvane.Overlays

// The sign-in tour's card: the overlay detail card of the open beat, which alone takes the
// pointer. Its own file, loaded when the first card opens, so that until then (and with reduced
// motion, for good) neither its parts nor their types are made.
Item {
    id: face
    property string title
    property string text
    property real columnWidth: 0
    // Whether the card is fading in or out: it is then drawn once into a picture.
    property bool fading: false

    width: detail.width
    height: detail.height

    // Over its whole area the card keeps the pointer from the controls beneath.
    MouseArea {
        objectName: "tourCardArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    // What the card shows, its shadow's reach around it. While the card fades in or out it is
    // drawn once into a picture that each frame blends at the card's opacity: drawn live, each of
    // its translucent shapes would be blended again at every step of the fade, the tall ones
    // split over Qt's thread pool and its threads woken each frame.
    Item {
        id: cardFace
        objectName: "tourCardFace"
        readonly property real reach: shadow.blurRadius + shadow.offsetY
        x: -reach
        y: -reach
        width: face.width + 2 * reach
        height: face.height + 2 * reach
        layer.enabled: face.fading

        // The card's window background, 16 round, with a soft shadow 8 below.
        SoftShadow {
            id: shadow
            x: cardFace.reach
            y: cardFace.reach
            width: face.width
            height: face.height
            cornerRadius: 16
            blurRadius: 18
            offsetY: 8
            strength: 0.2
            layers: 6
        }
        Rectangle {
            x: cardFace.reach
            y: cardFace.reach
            width: face.width
            height: face.height
            radius: 16
            color: Theme.background
        }
        InteractionDetailOverlay {
            id: detail
            x: cardFace.reach
            y: cardFace.reach
            title: face.title
            text: face.text
            isTextSelectable: false
            columnWidth: face.columnWidth
            maximumContentHeight: 276.75
            growsDownward: false
            isDraggable: true
            surfaceTint: Qt.rgba(0, 0, 0, 0.35)
            width: implicitWidth
            height: implicitHeight
        }
    }
    // Over the drag strip: the strip neither lights up nor moves the window.
    MouseArea {
        objectName: "tourCardStrip"
        width: parent.width
        height: 29.5
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }
}
