import QtQuick
import QtTest
import Torvane.Overlays

// The detail card as a host lays it out: the text area's height in both modes and at two card
// zooms, the scroller, the height reports, the error line, the strip, minimize and the access
// prompt.
Item {
    id: root
    width: 900
    height: 1200

    readonly property string longText: {
        let t = ""
        for (let i = 0; i < 40; ++i)
            t += "The agent found the **invoice** in your mail and filled the form with it. "
        return t
    }

    Component {
        id: cardComponent
        InteractionDetailOverlay {}
    }
    Component {
        id: footerComponent
        Item {
            property real zoom: 1
            property OverlayEnvironment environment: null
            implicitHeight: 50.25 * zoom
        }
    }
    Component {
        id: environmentComponent
        OverlayEnvironment {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "DetailCard"
        when: windowShown

        function card(properties) {
            const made = createTemporaryObject(cardComponent, root, properties)
            verify(made)
            return made
        }
        function footer(zoom) {
            return createTemporaryObject(footerComponent, root, {zoom: zoom || 1})
        }

        function test_aShortTextKeepsItsHeight() {
            const c = card({text: "Lunch moved to one.", footer: footer()})
            compare(c.implicitWidth, 346)
            verify(!c.scrolls)
            compare(c.contentHeight, c.naturalContentHeight)
            verify(c.contentHeight < 80, "no floor of 80: " + c.contentHeight)
            verify(!findChild(c, "overlayTextScrollBar").visible)
        }

        function test_aLongTextIsCappedAndScrolls_data() {
            return [{tag: "zoom 1", zoom: 1}, {tag: "zoom 1.5", zoom: 1.5}]
        }
        function test_aLongTextIsCappedAndScrolls(data) {
            const f = footer(data.zoom)
            const c = card({text: root.longText, zoom: data.zoom, footer: f})
            fuzzyCompare(c.contentHeight, (336 - 9 - 50.25) * data.zoom, 0.001)
            verify(c.scrolls)
            const bar = findChild(c, "overlayTextScrollBar")
            verify(bar.visible)
            compare(bar.width, OverlayCards.scrollerWidth)
            compare(c.textWidth, 340 * data.zoom - 17 * data.zoom - OverlayCards.scrollerWidth)
            compare(c.implicitWidth, 346 * data.zoom)

            c.maximumContentHeight = 100 * data.zoom
            fuzzyCompare(c.contentHeight, 100 * data.zoom, 0.001)
            c.maximumContentHeight = null
            f.implicitHeight = 400 * data.zoom
            fuzzyCompare(c.contentHeight, 80 * data.zoom, 0.001)
        }

        function test_theGrowingCardTakesItsWholeText() {
            const c = card({text: root.longText, growsDownward: true, footer: footer()})
            verify(!c.scrolls)
            compare(c.scrollGutter, 0)
            compare(c.textWidth, 340 - 17)
            compare(c.contentHeight, c.naturalContentHeight)
            verify(c.contentHeight > 336)
            verify(!findChild(c, "overlayTextScrollBar").visible)
        }

        function test_theHeightIsToldOnceAndAfterChangesOverHalfAPoint() {
            const f = footer()
            const c = createTemporaryObject(cardComponent, root, {text: "Short.", footer: f})
            const spy = createTemporaryObject(spyComponent, root,
                                              {target: c, signalName: "heightReported"})
            // The first report comes with the first layout (here before the spy): the card's
            // whole height.
            tryVerify(() => c.reportedHeight === c.implicitHeight)
            verify(c.implicitHeight > 6 + 25.5)
            spy.clear()
            const first = c.implicitHeight
            // The column lays out at its next polish.
            f.implicitHeight = 50.25 + 0.4
            tryVerify(() => Math.abs(c.implicitHeight - (first + 0.4)) < 0.0001)
            compare(spy.count, 0)
            f.implicitHeight = 50.25 + 0.6
            tryCompare(spy, "count", 1)
            fuzzyCompare(spy.signalArguments[0][0], first + 0.6, 0.0001)
        }

        function test_theFootersErrorHidesTheCallersUntilCleared() {
            failOnWarning(/TypeError/)
            const env = createTemporaryObject(environmentComponent, root)
            const c = card({text: "Reply?", environment: env, footer: footer(),
                            errorMessage: "Couldn't load the chat."})
            const line = findChild(c, "overlayError")
            compare(line.text, "Couldn't load the chat.")
            verify(line.parent.visible)
            env.reportInputError("Reply could not be sent.")
            compare(line.text, "Reply could not be sent.")
            env.reportInputError("")
            compare(line.text, "Couldn't load the chat.")
            c.errorMessage = ""
            verify(!line.parent.visible)
            // The host's environment may go before the card: the card falls back on its own, and
            // nothing it binds reads through the one that went.
            env.destroy()
            tryVerify(() => c.environment === null)
            verify(c.effectiveEnvironment !== null)
        }

        function test_theFooterGetsTheCardsEnvironment() {
            const f = footer()
            const c = card({text: "x", footer: f, zoom: 1.5})
            compare(f.environment, c.effectiveEnvironment)
            compare(f.zoom, 1.5)
            compare(f.width, c.columnWidth)
            const env = createTemporaryObject(environmentComponent, root)
            c.environment = env
            compare(f.environment, env)
        }

        function test_aReplacedFooterGoesBackWhereItCameFrom() {
            const first = footer()
            const second = footer()
            second.implicitHeight = 80
            const c = card({text: "x", footer: first})
            verify(first.parent !== root)
            c.footer = second
            compare(first.parent, root)
            verify(second.parent !== root)
            compare(c.measuredFooterHeight, 80)
            c.footer = first
            compare(second.parent, root)
            verify(first.parent !== root)
        }

        // A card already on screen follows a later change of the overlay text scale: each part's
        // size is read before and after, and after it is the size the card's font gives at the
        // new scale (which must differ from the old, or the check would prove nothing).
        function test_aShownCardFollowsTheOverlayTextScale_data() {
            const part = (name, size, font) => ({tag: name, name: name, size: size, font: font})
            return [
                part("overlayTitle", item => item.font.pixelSize,
                     (zoom, r) => OverlayCards.titleFont(zoom, r).pixelSize),
                part("overlayText", item => item.font.pixelSize,
                     (zoom, r) => OverlayCards.textFont(zoom, r).pixelSize),
                part("overlayError", item => item.pixelSize,
                     (zoom, r) => OverlayCards.captionFont(zoom, r).pixelSize),
            ]
        }
        function test_aShownCardFollowsTheOverlayTextScale(data) {
            const before = OverlayTypography.scale
            try {
                for (const zoom of [1, 2]) {
                    OverlayTypography.scale = 1
                    const c = card({title: "Invoice", text: "Filed in your folder.", zoom: zoom,
                                    errorMessage: "Couldn't load the chat.", footer: footer(zoom)})
                    const item = findChild(c, data.name)
                    const first = data.size(item)
                    compare(first, data.font(zoom, OverlayTypography.revision))
                    OverlayTypography.scale = 1.5
                    const raised = data.font(zoom, OverlayTypography.revision)
                    verify(raised > first, "the scale changes the size: " + raised)
                    compare(data.size(item), raised, "zoom " + zoom)
                    OverlayTypography.scale = 1
                    compare(data.size(item), first, "back at zoom " + zoom)
                }
            } finally {
                OverlayTypography.scale = before
            }
        }

        function test_theTextStartsUnderTheStripEvenWithoutIt_data() {
            return [{tag: "draggable", draggable: true}, {tag: "fixed", draggable: false}]
        }
        function test_theTextStartsUnderTheStripEvenWithoutIt(data) {
            const c = card({title: "Invoice", text: "Filed.", isDraggable: data.draggable,
                            footer: footer()})
            compare(findChild(c, "overlayDragStrip").visible, data.draggable)
            const title = findChild(c, "overlayTitle")
            compare(title.mapToItem(c, 0, 0).y, 3 + 25.5 + 5.5)
            compare(title.mapToItem(c, 0, 0).x, 3 + 8.5)
            compare(findChild(c, "overlayDragStrip").height, 26.5)
        }

        function test_withoutATitleTheTextHasNoGapAbove() {
            const c = card({text: "Filed.", footer: footer()})
            verify(!findChild(c, "overlayTitle").visible)
            compare(findChild(c, "overlayText").mapToItem(c, 0, 0).y, 3 + 25.5 + 5.5)
        }

        function test_minimize() {
            const c = card({text: "x", footer: footer()})
            const button = findChild(c, "overlayMinimize")
            verify(!button.visible)
            let minimized = 0
            c.minimizeAction = function() { ++minimized }
            verify(button.visible)
            compare(button.width, 24)
            compare(button.height, 18)
            compare(button.mapToItem(c, 0, 0).x, 3 + 4)
            compare(button.mapToItem(c, 0, 0).y, 3 + 5)
            compare(button.Accessible.name, "Minimize overlay")
            mouseClick(button)
            compare(minimized, 1)
        }

        function test_theAccessPromptIsDisabledWithoutItsAction() {
            const c = card({text: "Open the report", accessMessage: "Grant Full Disk Access",
                            footer: footer()})
            const notice = findChild(c, "suggestionAccessNotice")
            verify(notice.visible)
            verify(!notice.enabled)
            compare(notice.opacity, 0.5)
            compare(notice.text, "Grant Full Disk Access")
            let asked = 0
            c.accessAction = function() { ++asked }
            verify(notice.enabled)
            mouseClick(notice)
            compare(asked, 1)
        }
    }
}
