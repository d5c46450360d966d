import QtQuick
import Torvane.Overlays

// A suggestion that waits for access: the prompt in the text, only the dismiss control below.
InteractionDetailOverlay {
    id: entry

    property var log: []
    property var expected: ["Grant Full Disk Access", "Dismiss suggestion", "Drag overlay"]
    function record(word) { log = log.concat([word]) }

    text: "Sort the screenshots on your desktop into the project folders."
    accessMessage: "Grant Full Disk Access"
    accessAction: () => entry.record("access")
    environment: OverlayEnvironment {
        presentedIn: "cursor"
        dismissalLabel: "Dismiss suggestion"
        onDismissed: entry.record("dismiss")
    }
    footer: SuggestionOverlayActions {
        suggestionAction: "grantAccess"
        acceptAction: () => entry.record("run")
    }
}
