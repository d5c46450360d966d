import QtQuick
import Torvane.Overlays

// A run's question with a proposed answer: the field open from the start with the answer in it,
// Continue, and the run's stop button in the dismiss button's place.
InteractionDetailOverlay {
    id: entry

    property var log: []
    property var expected: ["Open thread", "Continue", "Stop", "Your answer"]
    function record(word) { log = log.concat([word]) }

    title: "Which day suits you?"
    text: "The restaurant has tables on Thursday and on Friday."
    environment: OverlayEnvironment {
        presentedIn: "cursor"
        dismissalLabel: "Close"
        onDismissed: entry.record("dismiss")
    }
    footer: ExpandableOverlayActions {
        source: OverlayActionSource {
            text: "Thursday"
            onSubmitRequested: entry.record("answer")
        }
        placeholder: "Your answer"
        actionLabel: "Continue"
        openLabel: "Open tab"
        allowsEmpty: true
        automaticallyExpanded: true
        hasStop: true
        submitAction: "answer"
        onOpenThread: entry.record("open thread")
        onStop: entry.record("stop")
    }
}
