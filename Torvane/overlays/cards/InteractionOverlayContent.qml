import QtQuick
import Torvane.Kit
import Torvane.Messages
import Torvane.Home
import Torvane.Overlays

// The text of a floating card: an optional title in semibold, the Markdown text through the one
// renderer, and an optional access prompt, in a column `maximumTextWidth` wide (the card's text
// width when unset) with the card's text insets around it and `topInset` above. The title may
// run `titleOverhang` further, over a scroller's gutter. OverlayCards.contentSize measures the
// same block from the plain strings before it is laid out.
Item {
    id: content

    // Empty: no title.
    property string title
    property string text
    property bool isTextSelectable: true
    // Empty: no access prompt.
    property string accessMessage
    // What the prompt does; without it the prompt shows disabled.
    property var accessAction: null
    property real topInset: 0
    property var maximumTextWidth: null
    property real titleOverhang: 0
    property real zoom: 1
    readonly property var sizes: HomeFonts.cardSizes(zoom)
    readonly property real columnWidth: maximumTextWidth === null || maximumTextWidth === undefined
                                        ? sizes.text : maximumTextWidth

    implicitWidth: columnWidth + 2 * sizes.textSides
    implicitHeight: topInset + 2 * sizes.textEnds + column.implicitHeight

    Column {
        id: column
        x: content.sizes.textSides
        y: content.topInset + content.sizes.textEnds
        width: content.columnWidth
        spacing: content.sizes.textGap

        TextEdit {
            id: titleText
            objectName: "overlayTitle"
            visible: content.title !== ""
            width: content.columnWidth + content.titleOverhang
            text: content.title
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: content.isTextSelectable
            wrapMode: TextEdit.Wrap
            color: Theme.foreground
            selectionColor: Theme.accent
            font: OverlayCards.titleFont(content.zoom, OverlayTypography.revision)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            HoverHandler {
                cursorShape: content.isTextSelectable ? Qt.IBeamCursor : Qt.ArrowCursor
            }
        }
        SelectableText {
            id: bodyText
            objectName: "overlayText"
            visible: content.text !== ""
            width: content.columnWidth
            markdown: content.text
            isSelectable: content.isTextSelectable
            font: OverlayCards.textFont(content.zoom, OverlayTypography.revision)
            labelColor: Theme.foreground
            secondaryLabelColor: Theme.secondary
            linkColor: Theme.link
            selectionColor: Theme.accent
            // Named by its words, so that a screen reader reads the card's message when it
            // announces the card, not only when asked for the text.
            Accessible.name: text
        }
        OverlayAccessNotice {
            id: access
            visible: content.accessMessage !== ""
            message: content.accessMessage
            act: content.accessAction
            zoom: content.zoom
            maximumWidth: content.columnWidth
        }
    }
}
