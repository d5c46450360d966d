import QtQuick
import Torvane.Home
import Torvane.Overlays

// The row of a card about a chat or a result: the action bar with the reply, the thread and
// result buttons, and the rating of the chat's newest run while its result is the chat's last
// word. The reply goes through the Home model; the card closes once it is handed off. A new item
// starts a fresh bar.
Item {
    id: input

    required property HomeModel home
    property string itemId
    // Where the card is shown: "cursor", "pill", "home", "peek" or "highlight".
    property string presentedIn: "cursor"
    property bool hasOpenResult: false
    property OverlayEnvironment environment: null
    property real zoom: 1
    readonly property ReplyOverlayInputState inputState: inputModel
    readonly property Item bar: keyed.count > 0 ? keyed.itemAt(0) : null

    signal openThread()
    signal openResult()
    signal submitted()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ReplyOverlayInputState {
        id: inputModel
        home: input.home
        itemId: input.itemId
        presentedIn: input.presentedIn
        onSubmitted: input.submitted()
    }

    Column {
        id: column
        width: input.width

        Repeater {
            id: keyed
            model: [input.itemId]
            delegate: ExpandableOverlayActions {
                width: column.width
                source: inputModel
                environment: input.environment
                zoom: input.zoom
                placeholder: "Reply or give feedback\u2026"
                actionLabel: "Send reply"
                hasOpenResult: input.hasOpenResult
                submitAction: "reply"
                onOpenThread: input.openThread()
                onOpenResult: input.openResult()
            }
        }
    }
}
