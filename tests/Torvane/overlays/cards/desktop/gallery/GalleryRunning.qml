import QtQuick
import Torvane.Overlays

// A suggestion whose run is starting, with a text long enough to be capped and scroll.
InteractionDetailOverlay {
    id: entry

    property var log: []
    property var expected: ["Open chat", "Run suggestion", "Dismiss suggestion"]
    function record(word) { log = log.concat([word]) }

    title: "Fill in the expense report"
    text: {
        let t = ""
        for (let i = 1; i <= 12; ++i)
            t += "Receipt " + i + ": the **taxi** from the airport, paid with the company card. "
        return t
    }
    environment: OverlayEnvironment {
        presentedIn: "cursor"
        dismissalLabel: "Dismiss suggestion"
        onDismissed: entry.record("dismiss")
    }
    footer: SuggestionOverlayActions {
        suggestionAction: "executing"
        acceptAction: () => entry.record("run")
        openChatAction: () => entry.record("open chat")
    }
}
