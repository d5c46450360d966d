import QtQuick
import Torvane.Overlays

// A finished run: open its thread or its result, dismiss it; an error in the error line.
InteractionDetailOverlay {
    id: entry

    property var log: []
    property var expected: ["Open thread", "Open result", "Close", "Minimize overlay"]
    function record(word) { log = log.concat([word]) }

    title: "Booked the table"
    text: "A table for four at *Lumen* on Thursday at 19:30. The confirmation went to your mail."
    errorMessage: "The calendar entry could not be added."
    minimizeAction: () => entry.record("minimize")
    environment: OverlayEnvironment {
        presentedIn: "cursor"
        dismissalLabel: "Close"
        onDismissed: entry.record("dismiss")
    }
    footer: ResultOverlayActions {
        openThreadAction: () => entry.record("open thread")
        openResultAction: () => entry.record("open result")
    }
}
