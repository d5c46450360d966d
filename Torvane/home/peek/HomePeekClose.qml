import QtQuick
import Torvane.Home.Peek

// The peek's close button, before its composer: "xmark", its tooltip opening to the right. It
// closes the peek, and does nothing while the walkthrough locks the draft.
HomePeekButton {
    id: close
    objectName: "peekClose"

    required property HomePeek peek

    systemName: "xmark"
    label: "Close"
    tooltipOpensRight: true
    pointSize: 11
    enabled: !peek.locksDraft
    onClicked: controls.close()

    HomePeekControls {
        id: controls
        peek: close.peek
    }
}
