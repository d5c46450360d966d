import QtQuick
import Torvane.Overlays

// The reminder that observation is paused, with its one button.
InteractionDetailOverlay {
    id: entry

    property var log: []
    property var expected: ["Turn on Torvane"]
    function record(word) { log = log.concat([word]) }

    text: "Torvane is paused, so it can't suggest anything here."
    isDraggable: false
    footer: TurnOnOverlayActions {
        turnOnAction: () => entry.record("turn on")
    }
}
