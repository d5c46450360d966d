import QtQuick
import Torvane.Overlays

// A finished run in the reply row: the action bar with the rating, the open-result and dismiss
// buttons, and the thread button.
InteractionDetailOverlay {
    id: entry

    property var log: []
    // The field is off the bus while the bar rests collapsed.
    property var expected: ["Open thread", "Useful result", "Not useful", "Open result", "Close"]
    function record(word) { log = log.concat([word]) }

    title: "Found three flights"
    text: "Three direct flights to Lisbon on Friday morning, the cheapest at 7:05."
    environment: OverlayEnvironment {
        presentedIn: "cursor"
        dismissalLabel: "Close"
        onDismissed: entry.record("dismiss")
    }
    footer: ExpandableOverlayActions {
        source: OverlayActionSource {
            offersRating: true
            useful: true
            onSubmitRequested: entry.record("reply")
            onRateRequested: entry.record("rate")
        }
        placeholder: "Reply or give feedback\u2026"
        actionLabel: "Send reply"
        hasOpenResult: true
        submitAction: "reply"
        onOpenThread: entry.record("open thread")
        onOpenResult: entry.record("open result")
    }
}
