import QtQuick
import Torvane.Kit
import Torvane.Chat
import Torvane.Home
import Torvane.Home.Peek
import Torvane.Onboarding.Anchors

// The peek panel's content, from the bottom up: the Home log's composer on the panel's bottom
// edge, above it at most one just-in-time suggestion, and behind both the Home log's outline,
// invisible while the peek floats and fading in as it grows into the Home window, so the growing
// panel already looks like the Home; the panel's extra height while it grows goes to the outline.
// Without a Home model the card holds only the outline. Files dragged onto the card join the
// composer's draft. The composer loads the Home when it comes on screen.
Item {
    id: card
    objectName: "peekCard"

    required property HomePeek peek
    property real zoom: HomeZoom.scale
    // The clock the card's collapse into the dock is drawn on: the system's unless a test gives
    // its own.
    property QtObject collapseTimers: null
    readonly property alias drop: peekDrop
    readonly property alias log: peekLog
    readonly property alias placeholder: placeholder
    readonly property alias collapsing: presentation.collapsing
    readonly property Item composer: content.item ? content.item.composer : null
    readonly property Item rightNow: content.item ? content.item.rightNow : null

    ComposerDrop { id: peekDrop }
    // The peek as the walkthrough finds the app.
    FirstSuggestionAnchor {
        target: FirstSuggestionTargets.mainApp()
    }
    // The composer's and the row's log: it lists nothing and leaves the Home's jumps alone.
    HomeLog {
        id: peekLog
        listing: false
        model: card.peek.model
    }

    HomePeekPresentation {
        id: presentation
        anchors.fill: parent
        peek: card.peek
        timers: card.collapseTimers

        HomePeekLogPlaceholder {
            id: placeholder
            anchors.top: parent.top
            anchors.bottom: content.top
            width: parent.width
            zoom: card.zoom
            opacity: card.peek.isPeeking ? 0 : 1
            visible: opacity > 0
            Behavior on opacity {
                enabled: !MotionPreference.reduceMotion
                NumberAnimation { duration: 350; easing.type: Easing.OutQuad }
            }
        }
        Loader {
            id: content
            anchors.bottom: parent.bottom
            width: parent.width
            height: item ? item.implicitHeight : 0
            active: card.peek.model !== null
            sourceComponent: Item {
                readonly property alias composer: composer
                readonly property alias rightNow: rightNow
                implicitHeight: rightNow.implicitHeight + composer.implicitHeight
                HomePeekRightNow {
                    id: rightNow
                    anchors.bottom: composer.top
                    width: parent.width
                    height: implicitHeight
                    peek: card.peek
                    log: peekLog
                    zoom: card.zoom
                }
                HomeLogComposer {
                    id: composer
                    anchors.bottom: parent.bottom
                    width: parent.width
                    log: peekLog
                    surface: "home_log"
                    chats: controls.chats
                    drop: peekDrop
                    zoom: card.zoom
                    peek: card.peek
                    peekClose: Component { HomePeekClose { peek: card.peek } }
                    peekOpen: Component { HomePeekOpen { peek: card.peek } }
                    peekDragArea: Component { HomePeekDragArea {} }
                    Component.onCompleted: controls.appeared()
                }
            }
        }
        ComposerDropZone {
            anchors.fill: parent
            drop: peekDrop
            reduceMotion: MotionPreference.reduceMotion
        }
    }
    HomePeekControls {
        id: controls
        peek: card.peek
    }
}
