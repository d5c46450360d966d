import QtQuick
import Torvane.Kit
import Torvane.Overlays

// A meeting's symbol wherever it shows as an item: pulsing while it is only offered for
// recording, the outline circle while live, the filled one once ended. It takes the size and
// colour of the place it is put in.
Item {
    id: icon

    property bool isOffer: false
    property bool hasEnded: false
    property real pointSize: 13
    property color color: Theme.foreground
    // "pulsing", "live" or "ended".
    readonly property string shows: isOffer ? "pulsing" : hasEnded ? "ended" : "live"

    implicitWidth: isOffer ? pulsing.implicitWidth : still.implicitWidth
    implicitHeight: isOffer ? pulsing.implicitHeight : still.implicitHeight
    Accessible.ignored: true

    PulsingSymbol {
        id: pulsing
        objectName: "meetingIconPulse"
        visible: icon.isOffer
        base: "waveform.circle"
        baseOpacity: 1
        pulse: "waveform.circle.fill"
        pointSize: icon.pointSize
        color: icon.color
    }
    SymbolImage {
        id: still
        objectName: "meetingIconStill"
        visible: !icon.isOffer
        name: icon.hasEnded ? "waveform.circle.fill" : "waveform.circle"
        pointSize: icon.pointSize
        color: icon.color
    }
}
