import QtQuick
import Torvane.Overlays

// A live suggestion that can run: open its chat, run it, dismiss it, minimize the card.
InteractionDetailOverlay {
    id: entry

    property var log: []
    property var expected: ["Open chat", "Run suggestion", "Dismiss suggestion",
                            "Minimize overlay", "Drag overlay"]
    function record(word) { log = log.concat([word]) }

    title: "Reply to Dana about the draft"
    text: "Dana asked **when** the draft is due. Your calendar has the review on *Friday*; "
          + "I can answer her with that and attach the latest version."
    minimizeAction: () => entry.record("minimize")
    environment: OverlayEnvironment {
        presentedIn: "cursor"
        chatID: "gallery-suggestion"
        dismissalLabel: "Dismiss suggestion"
        onDismissed: entry.record("dismiss")
    }
    footer: SuggestionOverlayActions {
        suggestionAction: "execute"
        acceptAction: () => entry.record("run")
        openChatAction: () => entry.record("open chat")
    }
}
