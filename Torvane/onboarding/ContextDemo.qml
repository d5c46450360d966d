import QtQuick
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding
import Torvane.Onboarding.Demos

// The Screen Recording step's scene: an e-mail and two chat messages arrive, the phrases that
// matter are marked, the user's pointer drifts below the mail window with the product's own
// pointer label beside it, a badge shows the gesture that opens a card on this machine (the
// user's own mouse or touchpad, watched while the scene shows), the pointer clicks and the
// product's own suggestion card opens there. It plays once and keeps its last frame; under
// reduced motion it shows both windows, both marks and the card. While on screen every overlay
// card's text is at 85 %. Mock names, times and messages are drawn as stored.
DemoStage {
    id: stage
    objectName: "contextDemo"

    readonly property ContextDemoState sceneState: contextState
    readonly property bool showing: runner.active

    script: contextState
    loops: false
    timing: DemoStageRunner.Setup

    ContextDemoState {
        id: contextState
        showing: stage.showing
    }
    PointerFollower {
        active: stage.showing
    }
    DemoAnimated {
        id: mailIn
        value: contextState.showsMail ? 1 : 0
        motion: contextState.showsMailMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: chatIn
        value: contextState.messages >= 1 ? 1 : 0
        motion: contextState.messagesMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: secondIn
        value: contextState.messages >= 2 ? 1 : 0
        motion: contextState.messagesMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: marks
        value: contextState.noticed ? 1 : 0
        motion: contextState.noticedMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: hintIn
        value: contextState.showsHint ? 1 : 0
        motion: contextState.showsHintMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: cardIn
        value: contextState.showsSuggestion ? 1 : 0
        motion: contextState.showsSuggestionMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: glyphIn
        value: contextState.showsClickGlyph ? 1 : 0
        motion: contextState.showsClickGlyphMotion
        timers: stage.timers
    }

    // A text of the mock windows with its phrase marked: plain words in a flow that wraps
    // between them, the marked ones in the accent on a faint accent ground.
    component MarkedText: Flow {
        id: marked
        property string text
        property string phrase
        // How far the marks have come in, 0 to 1.
        property real amount: 0
        property color baseColor: Theme.foreground
        readonly property real space: spaceMetrics.advanceWidth(" ")
        // The first marked word, -1 for none (for the checks).
        readonly property int markStart: {
            for (let i = 0; i < runs.length; ++i) {
                if (runs[i].marked)
                    return i
            }
            return -1
        }
        readonly property var runs: marker.words(text, phrase)
        FontMetrics {
            id: spaceMetrics
            font.family: Theme.fontFamily
            font.pixelSize: Theme.footnote
        }
        DemoMarkedText {
            id: marker
        }
        Repeater {
            model: marked.runs
            Item {
                width: word.implicitWidth + (modelData.last ? 0 : marked.space)
                height: word.implicitHeight
                Rectangle {
                    visible: modelData.marked && marked.amount > 0
                    x: -1
                    width: word.implicitWidth + (modelData.joinsNext ? marked.space : 0) + 2
                    height: parent.height
                    radius: 2
                    color: DemoKit.alpha(Theme.accent, 0.15 * marked.amount)
                }
                Text {
                    id: word
                    text: modelData.text
                    textFormat: Text.PlainText
                    color: modelData.marked ? Qt.tint(marked.baseColor,
                                                      DemoKit.alpha(Theme.accent, marked.amount))
                                            : marked.baseColor
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.footnote
                }
            }
        }
    }
    component ChatRow: Row {
        id: row
        property string initial
        property color avatarColor
        property string name
        property string time
        property string message
        property string phrase
        property real markAmount: 0
        width: parent ? parent.width : 0
        spacing: 8
        Avatar {
            initial: row.initial
            baseColor: row.avatarColor
        }
        Column {
            width: parent.width - 30
            spacing: 2
            Row {
                spacing: 5
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.footnote
                    font.weight: Font.DemiBold
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.time
                    textFormat: Text.PlainText
                    color: Theme.tertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: DemoKit.tinySize
                }
            }
            MarkedText {
                width: parent.width
                text: row.message
                phrase: row.phrase
                amount: row.markAmount
            }
        }
    }

    // ---- the mail window
    DemoWindow {
        objectName: "contextMail"
        title: "Inbox"
        frame: contextState.mailFrame
        visible: mailIn.shown > 0.001
        opacity: Math.max(0, Math.min(1, mailIn.shown))
        scale: 0.96 + 0.04 * mailIn.shown

        Row {
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 8
            Avatar {
                initial: "M"
                baseColor: Theme.purple
            }
            Column {
                width: parent.width - 30
                spacing: 3
                Item {
                    width: parent.width
                    height: sender.implicitHeight
                    Text {
                        id: sender
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Maya · People Ops"
                        textFormat: Text.PlainText
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.footnote
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Mon 9:14 AM"
                        textFormat: Text.PlainText
                        color: Theme.tertiary
                        font.family: Theme.fontFamily
                        font.pixelSize: DemoKit.tinySize
                    }
                }
                Text {
                    text: "Your new hire form"
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.subheadline
                    font.weight: Font.DemiBold
                }
                MarkedText {
                    objectName: "contextMailBody"
                    width: parent.width
                    baseColor: Theme.secondary
                    text: "Welcome to the ẗ factory, Torvane! Please fill out your new hire form before Friday."
                    phrase: "fill out your new hire form"
                    amount: marks.shown
                }
            }
        }
    }

    // ---- the chat window
    DemoWindow {
        objectName: "contextChat"
        title: "# general"
        frame: contextState.chatFrame
        visible: chatIn.shown > 0.001
        opacity: Math.max(0, Math.min(1, chatIn.shown))
        scale: 0.96 + 0.04 * chatIn.shown

        Column {
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 9
            ChatRow {
                initial: "L"
                avatarColor: Theme.orange
                name: "Leo"
                time: "Tue 11:02 AM"
                message: "Welcome, Torvane!! 👋"
            }
            // Slides up under the first message.
            Item {
                width: parent.width
                height: second.implicitHeight
                visible: secondIn.shown > 0.001
                opacity: Math.max(0, Math.min(1, secondIn.shown))
                ChatRow {
                    id: second
                    objectName: "contextSecondMessage"
                    y: (1 - secondIn.shown) * 40
                    initial: "S"
                    avatarColor: Theme.teal
                    name: "Sam"
                    time: "Tue 4:30 PM"
                    message: "@Torvane so excited for your intro talk on Friday! 🎤"
                    phrase: "intro talk on Friday"
                    markAmount: marks.shown
                }
            }
        }
    }

    // ---- the product's pointer label, riding 8 right of and below the pointer
    Item {
        id: label
        objectName: "contextLabel"
        x: pointer.shownX + 8
        y: pointer.shownY + 8
        width: icon.frameWidth
        height: icon.plateHeight
        visible: hintIn.shown > 0.001
        opacity: Math.max(0, Math.min(1, hintIn.shown))
        scale: 0.85 + 0.15 * hintIn.shown
        transformOrigin: Item.TopLeft
        CursorAdaptiveIcon {
            id: icon
            objectName: "contextLabelIcon"
            width: implicitWidth
            height: implicitHeight
            symbolName: "circle"
            text: "Ready for Friday?"
            isRunning: false
            fontSize: 10
            contrast: contextState.contrast
            reminder: PointerKind.gesture
            startsWithReminder: true
            namesWindow: false
            timers: stage.timers
        }
    }

    // ---- the product's suggestion card at the pointer's rest
    Item {
        id: card
        objectName: "contextCard"
        x: contextState.cardOrigin.x
        y: contextState.cardOrigin.y
        width: detail.width
        height: detail.height
        enabled: false
        visible: cardIn.shown > 0.001
        opacity: Math.max(0, Math.min(1, cardIn.shown))
        SoftShadow {
            anchors.fill: parent
            cornerRadius: 16
            blurRadius: 14
            offsetY: 6
            strength: 0.2
            layers: 5
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Theme.background
        }
        InteractionDetailOverlay {
            id: detail
            title: "Ready for Friday?"
            text: "I can fill out your new hire form and make slides for your intro talk."
            isTextSelectable: false
            zoom: 1
            columnWidth: contextState.cardColumnWidth
            maximumContentHeight: contextState.cardMaximumContentHeight
            growsDownward: false
            isDraggable: true
            surfaceTint: Qt.rgba(0, 0, 0, 0.35)
            width: implicitWidth
            height: implicitHeight
        }
    }

    // ---- the gesture badge above the pointer's rest
    ClickGlyph {
        objectName: "contextClickGlyph"
        x: contextState.glyphOrigin.x
        y: contextState.glyphOrigin.y
        size: contextState.glyphSize
        gesture: PointerKind.gesture
        enabled: false
        visible: glyphIn.shown > 0.001
        opacity: Math.max(0, Math.min(1, glyphIn.shown))
        scale: 0.5 + 0.5 * glyphIn.shown
    }
    DemoPointer {
        id: pointer
        cursor: contextState.cursor
        look: DemoPointer.Yours
        timers: stage.timers
    }
}
