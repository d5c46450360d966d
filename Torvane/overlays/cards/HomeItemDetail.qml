import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages
import Torvane.Chat
import Torvane.Home
import Torvane.Overlays

// The detail card of one Home item in the shared card frame, for any host (HomeItemDetailHost):
// its title and text, the progress of its latest run or reply with the live text under it, the
// error line, and the action area that fits what the item's thread allows. 340 × zoom wide; its
// text area holds at most 216 × zoom, and a card with progress grows downward instead.
InteractionDetailOverlay {
    id: card
    objectName: "homeItemDetail"

    property HomeItemDetailHost host: null
    property string itemId
    // The browser model the answer box opens a run's tab with; none without.
    property var browser: null
    readonly property HomeItemDetailState detail: itemState

    HomeItemDetailState {
        id: itemState
        host: card.host
        itemID: card.itemId
        zoom: card.zoom
    }

    title: itemState.title
    text: itemState.text
    isTextSelectable: true
    columnWidth: itemState.cardWidth
    maximumContentHeight: itemState.maximumContentHeight
    growsDownward: itemState.hasProgress
    errorMessage: itemState.error
    surfaceTint: "transparent"

    footer: Column {
        id: footer
        property OverlayEnvironment environment: null
        property real zoom: 1
        spacing: 8 * zoom

        Column {
            width: parent.width
            spacing: 4 * footer.zoom

            Loader {
                objectName: "homeItemProgress"
                active: itemState.showsProgress
                x: 8.5 * footer.zoom
                width: parent.width - 17 * footer.zoom
                sourceComponent: ChatProgressView {
                    chats: itemState.chats
                    chatID: itemState.chatID
                    messageID: itemState.progressMessageID
                    isStopped: itemState.progressStopped
                    run: itemState.progressRun
                    overlay: true
                    zoom: footer.zoom
                    onShowMore: itemState.showMore()
                }
            }
            // The live text: the run's message, or the reply streaming in; 20 lines at most.
            ScrollView {
                id: live
                objectName: "homeItemLiveText"
                visible: itemState.hasProgress && itemState.liveText !== ""
                x: 8.5 * footer.zoom
                width: parent.width - 17 * footer.zoom
                height: visible ? Math.min(liveText.implicitHeight, 20 * liveText.lineHeightPx) : 0
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AsNeeded
                clip: true
                SelectableText {
                    id: liveText
                    objectName: "homeItemLive"
                    readonly property real lineHeightPx: metrics.lineSpacing
                    width: live.availableWidth
                    markdown: itemState.liveText
                    isSelectable: true
                    lineLimit: 0
                    labelColor: Theme.foreground
                    secondaryLabelColor: Theme.secondary
                    linkColor: Theme.link
                    selectionColor: Theme.accent
                    font: OverlayCards.textFont(footer.zoom, OverlayTypography.revision)
                }
                // One line of the live text's font: ascender − descender + leading.
                FontMetrics {
                    id: metrics
                    font: liveText.font
                }
            }
        }

        HomeItemDetailActions {
            width: parent.width
            detail: itemState
            browser: card.browser
            environment: footer.environment
            zoom: footer.zoom
        }
    }
}
