import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// Every card that floats over other apps: the text block (title, Markdown text, access prompt)
// under a drag strip and a minimize button, the error line, and the caller's footer (an action
// row, the action bar, a Home item's actions). The text area is capped so that the card stays
// within its height budget beside the footer and scrolls with a visible scroller beyond it, or
// in the growing mode always takes its whole height. The card tells its host its height when it
// first lays out and when it changes by more than half a point, so the host can fit its panel.
//
// The footer gets the card's environment (its context, its dismissal, the reporter of its
// errors, which the card shows in the error line over its own `errorMessage`) and its zoom, when
// it has such properties. Every length is times `zoom`, the card zoom.
Item {
    id: card
    objectName: "interactionDetailOverlay"

    // Empty: no title.
    property string title
    // Markdown.
    property string text
    property bool isTextSelectable: true
    property real zoom: 1
    readonly property var sizes: HomeFonts.cardSizes(zoom)
    // The card's column; the card is the padding wider on each side.
    property real columnWidth: sizes.width
    // The caller's cap on the text area; null for none.
    property var maximumContentHeight: null
    property bool growsDownward: false
    // Empty: none.
    property string errorMessage
    // Empty: no access prompt.
    property string accessMessage
    // What the access prompt does; without it the prompt shows disabled.
    property var accessAction: null
    property bool isDraggable: true
    // With it the minimize button shows.
    property var minimizeAction: null
    // The card's context and dismissal, from its host; the card keeps an empty one without.
    property OverlayEnvironment environment: null
    readonly property OverlayEnvironment effectiveEnvironment: environment ? environment
                                                                           : ownEnvironment
    property color surfaceTint: "transparent"
    property Item footer: null

    // The card's height: first laid out, then after changes of more than half a point.
    signal heightReported(real height)

    // The last height told; null before the first.
    property var reportedHeight: null
    // The error the footer reported; empty for none.
    property string inputError
    readonly property string shownError: inputError !== "" ? inputError : errorMessage
    readonly property real scrollGutter: OverlayCards.scrollGutter(growsDownward)
    readonly property real textWidth: OverlayCards.textWidth(zoom, columnWidth, growsDownward)
    // The text block's bottom padding: the growing card tucks its footer 2.5 under the text.
    readonly property real paneBottom: growsDownward ? 3 * zoom - sizes.textEnds : 0
    readonly property real measuredContentHeight: Math.ceil(pane.implicitHeight + paneBottom)
    readonly property real measuredFooterHeight: footer ? footer.implicitHeight : 0
    readonly property real naturalContentHeight: measuredContentHeight
    readonly property real contentHeight: OverlayCards.contentHeight(zoom, growsDownward,
                                                                     maximumContentHeight,
                                                                     naturalContentHeight,
                                                                     measuredFooterHeight)
    readonly property bool scrolls: !growsDownward && contentHeight < naturalContentHeight

    implicitWidth: columnWidth + 2 * sizes.padding
    implicitHeight: column.implicitHeight + 2 * sizes.padding

    function reportHeight() {
        if (OverlayCards.reportsHeight(reportedHeight, implicitHeight)) {
            reportedHeight = implicitHeight
            heightReported(implicitHeight)
        }
    }
    // Told once the column has laid out (a positioner lays out at its polish).
    onImplicitHeightChanged: if (column.implicitHeight > 0) reportHeight()
    Component.onCompleted: placeFooter()

    // A card that is its panel's whole content cuts the panel to its rounded shape, which shows
    // when no compositor makes the panel translucent.
    readonly property bool fillsWindow: Window.window !== null && x === 0 && y === 0
                                        && Math.abs(width - Window.width) < 1
                                        && Math.abs(height - Window.height) < 1
    function shapeWindow() {
        const window = Window.window
        if (fillsWindow && window && window.shapeTo !== undefined)
            window.shapeTo(Qt.rect(0, 0, width, height), sizes.corner)
    }
    onFillsWindowChanged: shapeWindow()
    onWidthChanged: shapeWindow()
    onHeightChanged: shapeWindow()

    // The footer now in the slot, and where it was before the card took it.
    property Item placedFooter: null
    property Item placedFooterHome: null
    function placeFooter() {
        // A footer replaced by another goes back where it came from.
        if (placedFooter && placedFooter !== footer) {
            placedFooter.parent = placedFooterHome
            placedFooter = null
            placedFooterHome = null
        }
        if (!footer || placedFooter === footer)
            return
        placedFooterHome = footer.parent
        placedFooter = footer
        footer.parent = footerSlot
        footer.x = 0
        footer.width = Qt.binding(() => footerSlot.width)
        if (footer.environment !== undefined)
            footer.environment = Qt.binding(() => card.effectiveEnvironment)
        if (footer.zoom !== undefined)
            footer.zoom = Qt.binding(() => card.zoom)
    }
    onFooterChanged: placeFooter()

    OverlayEnvironment {
        id: ownEnvironment
    }
    Connections {
        target: card.effectiveEnvironment
        function onInputErrorReported(message) { card.inputError = message }
    }

    // The card as the walkthrough and the card's collapse find it, on the surface it shows on.
    // Its environment reads null for a moment when the host's goes, before the card's own.
    FirstSuggestionAnchor {
        target: card.effectiveEnvironment && card.effectiveEnvironment.walkthroughSurface !== ""
                ? FirstSuggestionTargets.detail(card.effectiveEnvironment.walkthroughSurface)
                : undefined
    }
    // The tint is folded into the surface's own colours: one opaque fill, which the software
    // renderer fills in place. A translucent layer over the surface was blended again, row by
    // row on Qt's thread pool, at every repaint of the card (the sign-in tour's pointer and label
    // moving over it), waking the pool's threads several times a frame.
    AppSurface {
        objectName: "overlayCardSurface"
        anchors.fill: parent
        cornerRadius: card.sizes.corner
        color: Qt.tint(Theme.background, card.surfaceTint)
        // The translucent separator as it showed over the surface, then tinted.
        border.color: Qt.tint(Qt.tint(Theme.background, Theme.separator), card.surfaceTint)
    }

    Column {
        id: column
        x: card.sizes.padding
        y: card.sizes.padding
        width: card.columnWidth
        spacing: card.growsDownward ? 0 : card.sizes.textGap

        Item {
            id: contentStack
            width: card.columnWidth
            height: card.contentHeight

            Flickable {
                id: scroller
                objectName: "overlayTextScroller"
                anchors.fill: parent
                contentWidth: width
                contentHeight: pane.implicitHeight
                interactive: card.scrolls
                clip: card.scrolls
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    objectName: "overlayTextScrollBar"
                    visible: card.scrolls
                    policy: card.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    width: card.scrollGutter
                }

                InteractionOverlayContent {
                    id: pane
                    width: card.columnWidth - card.scrollGutter
                    title: card.title
                    text: card.text
                    isTextSelectable: card.isTextSelectable
                    accessMessage: card.accessMessage
                    accessAction: card.accessAction
                    topInset: card.sizes.contentTop
                    maximumTextWidth: card.textWidth
                    titleOverhang: card.scrollGutter
                    zoom: card.zoom
                }
            }
            OverlayDragStrip {
                visible: card.isDraggable
                width: card.columnWidth
                zoom: card.zoom
            }
            InteractionOverlayMinimizeButton {
                visible: card.minimizeAction !== null
                x: card.sizes.minimizeInset
                y: card.sizes.controlTop
                perform: card.minimizeAction
                environment: card.effectiveEnvironment
                zoom: card.zoom
            }
        }
        Item {
            id: errorSlot
            visible: card.shownError !== ""
            width: card.columnWidth
            height: errorLine.implicitHeight
            InlineError {
                id: errorLine
                objectName: "overlayError"
                x: card.sizes.textSides
                width: card.columnWidth - 2 * card.sizes.textSides
                text: card.shownError
                fontSize: OverlayCards.captionFont(card.zoom, OverlayTypography.revision).pixelSize
                feedbackChatID: card.effectiveEnvironment ? card.effectiveEnvironment.chatID : ""
                fileID: "Overlays/InteractionDetailOverlay.qml"
            }
        }
        Item {
            id: footerSlot
            width: card.columnWidth
            height: card.measuredFooterHeight
        }
    }
}
