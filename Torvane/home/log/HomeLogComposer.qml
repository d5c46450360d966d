import QtQuick
import Torvane.Chat
import Torvane.Home
import Torvane.Onboarding.Anchors

// The message box at the foot of the Home log: the chat composer on the Home's new-chat draft
// (its text and its files, both kept by the Home model), which sends the draft as a new chat
// shown in the Home. Files dropped or pasted where `drop` reaches become files of the draft; a
// new `focusRequest` puts the keyboard focus into the box. 16 at the sides and 8 below, not
// zoomed.
//
// Inside the Home peek (`peek` set) the row places the peek's close button before the box and its
// open button after it, lies on the peek's drag area, sits 8 in from every edge (so the peek's
// corners run around the box), reports its height to the peek, keeps the draft while the peek
// locks it, and sends from the peek: the new chat's card then hops into the dock. The peek's
// controls come from the peek's module, which builds on this one.
Item {
    id: row

    required property HomeLog log
    property string surface: "home_log"
    property ComposerDrop drop: null
    // The Home's latest request to focus the new-chat box, empty when the latest is for another.
    property string focusRequest
    property real zoom: 1
    // The chat model, whose analytics hear of the user's send and paste.
    property ChatModel chats: null
    readonly property alias composer: composer
    // The HomePeek this row runs in; null in the Home window.
    property QtObject peek: null
    // The peek's close button, open button and drag area.
    property Component peekClose: null
    property Component peekOpen: null
    property Component peekDragArea: null
    readonly property bool inPeek: peek !== null
    readonly property real sides: inPeek ? 8 : 16

    implicitHeight: composer.implicitHeight + (inPeek ? 16 : 8)

    Loader {
        objectName: "peekDragAreaSlot"
        anchors.fill: parent
        active: row.inPeek
        sourceComponent: row.peekDragArea
    }
    Loader {
        id: closeSlot
        objectName: "peekCloseSlot"
        x: row.sides
        anchors.verticalCenter: composer.verticalCenter
        active: row.inPeek
        sourceComponent: row.peekClose
    }
    Loader {
        id: openSlot
        objectName: "peekOpenSlot"
        x: row.width - row.sides - width
        anchors.verticalCenter: composer.verticalCenter
        active: row.inPeek
        sourceComponent: row.peekOpen
    }

    ChatComposer {
        id: composer
        objectName: "homeLogComposer"
        x: row.sides + (closeSlot.item ? closeSlot.width + 8 : 0)
        y: row.inPeek ? 8 : 0
        width: row.width - x - row.sides - (openSlot.item ? openSlot.width + 8 : 0)
        locked: row.inPeek && row.peek.locksDraft === true
        // The walkthrough's examples, typed out in the peek's empty box.
        examples: row.inPeek && row.peek.tourExamples ? row.peek.tourExamples : []
        // A request pending when the row is made focuses the box at once, as does each new one.
        autofocus: row.focusRequest !== ""
        focusRequest: row.focusRequest
        placeholder: "Give Torvane a task\u2026"
        actionLabel: "Send message"
        controlId: "send_message"
        surface: row.surface
        chats: row.chats
        attachments: row.log.model ? row.log.model.draftAttachments : null
        drop: row.drop
        zoom: row.zoom
        Component.onCompleted: text = row.log.model ? row.log.model.draft : ""
        onTextChanged: if (row.log.model && row.log.model.draft !== text) row.log.model.draft = text
        onSend: row.inPeek ? row.log.startChatFromPeek() : row.log.startChat()

        // The peek's ask box as the walkthrough finds it.
        FirstSuggestionAnchor {
            target: row.inPeek ? FirstSuggestionTargets.askBox() : undefined
        }
    }
    Connections {
        target: row.inPeek ? row.log : null
        function onSentFromPeek(chatID) {
            if (row.peek)
                row.peek.hopIntoDock(chatID)
        }
    }
    // The peek sizes its panel from this height; it ignores a value it already has.
    function reportHeight() {
        if (row.peek)
            row.peek.composerHeight = row.implicitHeight
    }
    onImplicitHeightChanged: reportHeight()
    onPeekChanged: reportHeight()
    // The draft is the Home model's: a sent chat clears it there.
    Connections {
        target: row.log.model
        function onDraftChanged() {
            if (composer.text !== row.log.model.draft)
                composer.text = row.log.model.draft
        }
    }

    Component.onCompleted: reportHeight()
}
