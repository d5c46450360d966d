import QtQuick
import Torvane.Home.Peek
import Torvane.Onboarding.Anchors

// The peek's open button, after its composer: the product's face, its tooltip opening to the
// left. It opens the Home: an open peek grows into the Home window.
HomePeekButton {
    id: open
    objectName: "peekOpen"

    required property HomePeek peek

    systemName: "torvane.face"
    label: "Open Torvane"
    tooltipOpensRight: false
    pointSize: 13
    onClicked: controls.open()

    // The button that opens the Home, as the walkthrough finds it.
    FirstSuggestionAnchor {
        target: FirstSuggestionTargets.askHome()
    }

    HomePeekControls {
        id: controls
        peek: open.peek
    }
}
