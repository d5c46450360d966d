import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Torvane.Kit
import Torvane.Messages
import KitTest

Item {
    id: root
    width: 600
    height: 400

    TranscriptModel { id: transcript }
    KitProbe { id: probe }

    Component {
        id: listComponent
        MessageList {
            width: 600
            height: 400
            model: transcript
            idRole: "rowId"
            delegate: Text {
                required property string body
                width: parent ? parent.width : 0
                wrapMode: Text.Wrap
                text: body
                font.pixelSize: 13
            }
        }
    }

    Component {
        id: hoverListComponent
        MessageList {
            width: 600
            height: 400
            model: transcript
            idRole: "rowId"
            delegate: Text {
                id: row
                required property string body
                required property var cell
                width: parent ? parent.width : 0
                wrapMode: Text.Wrap
                text: body
                font.pixelSize: 13
                MessageHoverTracking {
                    cell: row.cell
                    raisesRow: true
                }
            }
        }
    }

    // Rows that count how many of them are alive at once.
    property int rowsAlive: 0
    property int mostRowsAlive: 0
    Component {
        id: countingListComponent
        MessageList {
            width: 600
            height: 400
            model: transcript
            idRole: "rowId"
            delegate: Text {
                required property string body
                width: parent ? parent.width : 0
                wrapMode: Text.Wrap
                text: body
                font.pixelSize: 13
                Component.onCompleted: {
                    root.rowsAlive += 1
                    root.mostRowsAlive = Math.max(root.mostRowsAlive, root.rowsAlive)
                }
                Component.onDestruction: root.rowsAlive -= 1
            }
        }
    }

    TestCase {
        name: "TranscriptList"
        when: windowShown

        function makeList(count) {
            transcript.fill(count, 4)
            const list = createTemporaryObject(listComponent, root)
            verify(list)
            tryVerify(() => list.contentHeight > list.height, 5000)
            return list
        }

        // The first row whose top is in view; rows' places are given in the visible area.
        function firstVisible(list, count) {
            for (let i = 0; i < count; ++i) {
                const r = list.rowRect("m" + i)
                if (r && r.y >= 0)
                    return "m" + i
            }
            return null
        }

        // As the scroll bar moves the list: pressed, dragged, released.
        function readerScrolls(list, by) {
            list.beginLiveScroll()
            list.userScroll(list.contentY + by)
            list.endLiveScroll()
        }

        function bottomGap(list) {
            return list.contentHeight - (list.contentY + list.height)
        }

        function test_opensAtTheEnd() {
            const list = makeList(500)
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)
            verify(list.scroll.isAtBottom)
            // Only the rows in view (and a margin) are made.
            verify(list.loadedRows < 60, "loaded " + list.loadedRows)
            compare(list.Accessible.name, "Messages")
        }

        function test_streamingFollowsTheEndOnlyWhileThere() {
            const list = makeList(200)
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)
            for (let i = 0; i < 5; ++i)
                transcript.extendLast("\nAnother streamed line " + i + ".")
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)

            // The reader scrolls up and reads a row at the top of the view (asked for, so that the
            // rows around it are measured; the reader's own press ends the request). It stays
            // where it is while the last message grows and new ones arrive.
            readerScrolls(list, -1500)
            const keyRow = "m150"
            list.scroll.scrollTo(keyRow, 0)
            tryVerify(() => Math.abs(list.rowRect(keyRow).y) < 1, 5000)
            readerScrolls(list, 0)
            const keyTop = list.rowRect(keyRow).y
            for (let i = 0; i < 10; ++i)
                transcript.extendLast("\nMore of the answer " + i + ".")
            transcript.append("A new message.")
            tryVerify(() => list.rowRect(keyRow) !== null, 5000)
            tryCompare(list.scroll, "isAtBottom", false)
            fuzzyCompare(list.rowRect(keyRow).y, keyTop, 1)
        }

        function test_rowsAboveKeepTheReadersPlace() {
            const list = makeList(100)
            readerScrolls(list, -800)
            const keyRow = firstVisible(list, 100)
            verify(keyRow)
            const keyTop = list.rowRect(keyRow).y
            transcript.insertAtTop(20)
            tryVerify(() => Math.abs(list.rowRect(keyRow).y - keyTop) < 1, 5000)
        }

        function test_aChangeInTheTurnOfAnInsertionReachesItsRow() {
            const list = makeList(12)
            list.scroll.scrollTo("m3", 0)
            tryVerify(() => list.itemFor("m3") !== null && list.itemFor("m4") !== null, 5000)
            const before = list.itemFor("m4").text
            transcript.insertAtTopAndChange("m3", "Changed")
            tryCompare(list.itemFor("m3"), "text", "Changed")
            compare(list.itemFor("m4").text, before)
        }

        function test_scrollRequestReachesARow() {
            const list = makeList(300)
            list.scroll.scrollTo("m10", 0)
            tryVerify(() => Math.abs(list.rowRect("m10").y) < 1, 5000)
            verify(!list.scroll.isAtBottom)
            list.scroll.scrollToBottom()
            tryVerify(() => list.scroll.isAtBottom, 5000)
        }

        // A jump far from the rows in view lets every row go before the new ones are made, so the
        // rows of both places are never held at once.
        function test_aJumpLetsTheRowsGoBeforeMakingTheNewOnes() {
            transcript.fill(300, 4)
            const list = createTemporaryObject(countingListComponent, root)
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)
            tryCompare(root, "rowsAlive", list.loadedRows)
            // The two places may load different numbers of rows (the end's were measured, the
            // new place's start from estimates), so the bound is the larger of the two.
            const before = root.rowsAlive
            root.mostRowsAlive = before
            list.scroll.scrollTo("m10", 0)
            tryVerify(() => list.rowRect("m10") !== null && Math.abs(list.rowRect("m10").y) < 1,
                      5000)
            verify(list.itemFor("m299") === null)
            compare(root.rowsAlive, list.loadedRows)
            verify(root.mostRowsAlive <= Math.max(before, list.loadedRows) + 2,
                   "at most " + root.mostRowsAlive + " alive, " + before + " before and "
                   + list.loadedRows + " loaded")
        }

        function test_aHoveredRowIsLiftedOverItsNeighbours() {
            transcript.fill(50, 4)
            const list = createTemporaryObject(hoverListComponent, root)
            tryVerify(() => list.contentHeight > list.height, 5000)
            // The loaded rows whose container is lifted.
            function raised() {
                const out = []
                for (let i = 0; i < 50; ++i) {
                    const item = list.itemFor("m" + i)
                    if (item && item.parent.z === 1)
                        out.push(item)
                }
                return out
            }
            mouseMove(list, 20, 200)
            tryVerify(() => raised().length === 1, 5000)
            const row = raised()[0]
            verify(row.cell.isRaised)
            // Over the scroll bar, which lies over the rows' trailing edge, no row is hovered.
            mouseMove(list, 596, 200)
            tryVerify(() => raised().length === 0, 5000)
            verify(!row.cell.isRaised)
        }

        function test_aRowReplacedInPlaceListsTheRowsAgainOnlyWhenItsIdentityChanged() {
            const list = makeList(300)
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)
            const listings = list.rowListings
            for (let i = 0; i < 20; ++i)
                transcript.replace("m299", "m299", "The last message, changed " + i + ".")
            tryCompare(list.itemFor("m299"), "text", "The last message, changed 19.")
            compare(list.rowListings, listings, "a new text kept every row's identity")
            transcript.replace("m299", "renamed", "The last message, renamed.")
            compare(list.rowListings, listings + 1)
            tryVerify(() => list.itemFor("renamed") !== null, 5000)
            compare(list.itemFor("renamed").text, "The last message, renamed.")
            verify(list.itemFor("m299") === null)
        }

        function test_onePassPerTurn() {
            const list = makeList(300)
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)
            const passes = list.layoutPasses
            for (let i = 0; i < 50; ++i)
                transcript.extendLast(" more")
            // Fifty changes in one turn run no pass at once: the list lays out when the loop
            // next turns, and the end is still followed.
            compare(list.layoutPasses, passes)
            tryVerify(() => list.layoutPasses > passes, 5000)
            tryVerify(() => Math.abs(bottomGap(list)) < 1, 5000)
        }
    }

    Component {
        id: controls
        Column {
            spacing: 8
            property alias share: share
            property alias error: error
            property alias disclosure: disclosure
            property alias icon: icon
            property alias terms: terms
            ShareLinkField {
                id: share
                width: 300
                url: "https://torvane.app/s/0123456789abcdef0123456789abcdef"
                control: "ChatSharePopover"
                surface: "home"
                noteDuration: 100
            }
            InlineError {
                id: error
                width: 300
                text: "The chat could not be loaded."
                fileID: "Torvane.Chat/ChatView.qml"
                line: 12
            }
            DisclosureRow {
                id: disclosure
                width: 300
                text: "Details"
                Label { text: "Details" }
            }
            MessageToolbarButton {
                id: icon
                text: "Add files"
                systemName: "plus"
                tooltip: "Add files or a screenshot"
            }
            HoverTermsText {
                id: terms
                width: 300
                markup: "Keep [notes] and [open tasks], always."
                definitions: ["What you wrote down."]
            }
        }
    }

    // A control whose tooltip carries a title from elsewhere, and a text the kit means to draw
    // formatted, each with an image on this machine's probe server.
    Component {
        id: homeToolbarButton
        HomeToolbarButton {
            x: 400
            y: 300
            systemName: "xmark"
            text: "Close chat"
        }
    }
    Component {
        id: tipped
        Button {
            property int port
            text: "Chat"
            font.family: Theme.fontFamily
            ToolTip.text: "<img src=\"http://127.0.0.1:" + port + "/tooltip.png\">Trip notes"
        }
    }
    Component {
        id: control
        Text {
            property int port
            textFormat: Text.RichText
            text: "<img src=\"http://127.0.0.1:" + port + "/control.png\">"
        }
    }

    TestCase {
        name: "ForeignText"
        when: windowShown

        function test_theControlsTooltipShowsItsTextPlainAndFetchesNothing() {
            const port = probe.listen()
            const button = createTemporaryObject(tipped, root, {"port": port})
            button.ToolTip.visible = true
            tryVerify(() => button.ToolTip.toolTip.visible)
            const label = button.ToolTip.toolTip.contentItem
            compare(label.textFormat, Text.PlainText)
            compare(label.text, "<img src=\"http://127.0.0.1:" + port + "/tooltip.png\">Trip notes")
            // Whatever the tooltip would fetch is asked for before the later text's image.
            createTemporaryObject(control, root, {"port": port})
            tryVerify(() => probe.requested().indexOf("/control.png") >= 0, 10000)
            compare(probe.requested().indexOf("/tooltip.png"), -1)
        }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_shareLinkField() {
            const c = createTemporaryObject(controls, root)
            const share = c.share
            probe.setClipboard("something else")
            const copy = findChild(share, "copyLink")
            compare(copy.Accessible.name, "Copy link")
            copy.Accessible.pressAction()
            compare(probe.clipboard(), share.url)
            verify(share.copied)
            tryCompare(share, "copied", false, 5000)
            const open = findChild(share, "openLink")
            compare(open.Accessible.name, "Open in browser")
        }

        function test_inlineErrorRetryAndFeedback() {
            const c = createTemporaryObject(controls, root)
            const error = c.error
            let retried = 0
            error.retry.connect(() => ++retried)
            const retry = findChild(error, "retry")
            compare(retry.Accessible.name, "Retry")
            verify(!retry.visible)
            error.canRetry = true
            verify(retry.visible)
            retry.Accessible.pressAction()
            compare(retried, 1)
            // Feedback travels as analytics events: without analytics there is no link to it.
            const feedback = findChild(error, "shareFeedback")
            compare(feedback.Accessible.name, "Share feedback")
            verify(!feedback.visible)
            // Long errors wrap and are never cut off.
            const h = error.height
            error.text = "A much longer failure text that has to wrap onto further lines because "
                       + "it does not fit one line of the row."
            tryVerify(() => error.height > h)
        }

        function test_disclosureRowFlipsOnAPressAnywhere() {
            const c = createTemporaryObject(controls, root)
            const row = c.disclosure
            compare(row.Accessible.description, "Collapsed")
            mouseClick(row, row.width - 5, row.height / 2)
            verify(row.expanded)
            compare(row.Accessible.description, "Expanded")
            row.Accessible.pressAction()
            verify(!row.expanded)
        }

        function test_toolbarIconHoverAndTooltip() {
            const c = createTemporaryObject(controls, root)
            const icon = c.icon.iconItem
            compare(icon.glyphOpacity, 0.72)
            mouseMove(c.icon, c.icon.width / 2, c.icon.height / 2)
            tryVerify(() => icon.hovered)
            compare(icon.glyphOpacity, 1.0)
            tryVerify(() => icon.tooltipShown, 5000)
            mouseMove(root, 590, 390)
            tryVerify(() => !icon.hovered)
            verify(!icon.tooltipShown)
            c.icon.enabled = false
            compare(icon.glyphOpacity, 0.3)
        }

        // Under the pointer an enabled toolbar button brightens, shows its tooltip and the
        // pointing hand, and the button itself is hovered as well, for what it draws; a disabled
        // one stays faint under the arrow, and still shows its tooltip.
        function test_aToolbarButtonUnderThePointer_data() {
            return [
                {tag: "enabled", enabled: true, cursor: Qt.PointingHandCursor, opacity: 1.0},
                {tag: "disabled", enabled: false, cursor: Qt.ArrowCursor, opacity: 0.3},
            ]
        }
        function test_aToolbarButtonUnderThePointer(data) {
            const c = createTemporaryObject(controls, root)
            const button = c.icon
            const icon = button.iconItem
            // Hover looks on, as on a desktop that has them.
            button.hoverEnabled = true
            button.enabled = data.enabled
            mouseMove(root, 590, 390)
            tryVerify(() => probe.cursorShape(root) === Qt.ArrowCursor, 2000)
            mouseMove(button, button.width / 2, button.height / 2)
            if (data.enabled) {
                tryVerify(() => icon.hovered, 2000, "the icon is hovered")
                tryVerify(() => button.hovered, 2000, "the button is hovered")
            }
            tryVerify(() => icon.tooltipShown, 5000, "the tooltip")
            compare(icon.glyphOpacity, data.opacity)
            tryVerify(() => probe.cursorShape(root) === data.cursor, 2000,
                      "the pointer is " + data.cursor + ", not " + probe.cursorShape(root))
            mouseMove(root, 590, 390)
            tryVerify(() => !icon.hovered && !icon.tooltipShown, 2000, "the pointer left")
            tryVerify(() => probe.cursorShape(root) === Qt.ArrowCursor, 2000, "the arrow away")
        }

        // Under the pointer a Home toolbar button is hovered, for its disc, and shows the pointing
        // hand; a disabled one stays under the arrow; the arrow again once the pointer leaves.
        function test_aHomeToolbarButtonUnderThePointer_data() {
            return [
                {tag: "enabled", enabled: true, cursor: Qt.PointingHandCursor},
                {tag: "disabled", enabled: false, cursor: Qt.ArrowCursor},
            ]
        }
        function test_aHomeToolbarButtonUnderThePointer(data) {
            const button = createTemporaryObject(homeToolbarButton, root, {enabled: data.enabled})
            button.hoverEnabled = true
            mouseMove(root, 590, 390)
            tryVerify(() => probe.cursorShape(root) === Qt.ArrowCursor, 2000, "the arrow first")
            mouseMove(button, button.width / 2, button.height / 2)
            if (data.enabled)
                tryVerify(() => button.hovered, 2000, "the button is hovered")
            tryVerify(() => probe.cursorShape(root) === data.cursor, 2000,
                      "the pointer is " + data.cursor + ", not " + probe.cursorShape(root))
            mouseMove(root, 590, 390)
            tryVerify(() => !button.hovered, 2000, "the pointer left")
            tryVerify(() => probe.cursorShape(root) === Qt.ArrowCursor, 2000, "the arrow away")
        }

        // A marked term shows its definition under the pointer; the words around it show none.
        function test_aTermShowsItsDefinitionUnderThePointer() {
            const c = createTemporaryObject(controls, root)
            tryVerify(() => c.terms.implicitHeight > 0)
            const words = Array.from(c.terms.children).filter(w => w.isTerm !== undefined)
            compare(words.length, 5)
            const tipOf = w => Array.from(w.children).find(t => t.showsTooltip !== undefined)
            const term = words.find(w => w.isTerm)
            const plain = words.find(w => !w.isTerm)
            mouseMove(plain, plain.width / 2, plain.height / 2)
            mouseMove(term, term.width / 2, term.height / 2)
            tryVerify(() => tipOf(term).showsTooltip, 5000, "the definition")
            compare(tipOf(term).text, "What you wrote down.")
            mouseMove(plain, plain.width / 2, plain.height / 2)
            tryVerify(() => !tipOf(term).showsTooltip, 2000, "gone off the term")
            verify(!tipOf(plain).showsTooltip)
        }

        function test_hoverTermsReadAsOneText() {
            const c = createTemporaryObject(controls, root)
            compare(c.terms.words.length, 5)
            compare(c.terms.Accessible.name, "Keep notes and open tasks, always.")
            tryVerify(() => c.terms.implicitHeight > 0)
            c.terms.markup = "   "
            tryCompare(c.terms, "implicitHeight", 0)
        }
    }

    Component {
        id: marks
        Row {
            property alias face: face
            property alias lock: lock
            property alias brief: brief
            TorvaneFace { id: face; pointSize: 36 }
            TorvaneLock { id: lock; capHeight: 20 }
            MorningBriefMark { id: brief }
        }
    }

    // The marks beside words in a row aligned on baselines, as the paused notice and the setup
    // heading show them.
    Component {
        id: markedLine
        RowLayout {
            property alias face: face
            property alias lock: lock
            property alias words: words
            TorvaneFace { id: face; Layout.alignment: Qt.AlignBaseline; pointSize: 24 }
            TorvaneLock { id: lock; Layout.alignment: Qt.AlignBaseline; capHeight: 17 }
            Text { id: words; Layout.alignment: Qt.AlignBaseline; text: "Paused"; font.pixelSize: 24 }
        }
    }

    Component {
        id: grab
        GrabCursorArea { width: 100; height: 40 }
    }

    TestCase {
        name: "Cursors"
        when: windowShown

        function test_grabShowsTheClosedHandWhilePressed() {
            const area = createTemporaryObject(grab, root)
            verify(!area.pressed)
            mousePress(area, 50, 20)
            verify(area.pressed)
            mouseRelease(area, 50, 20)
            verify(!area.pressed)
        }
    }

    TestCase {
        name: "Theme"

        // The views follow the desktop's scheme through the process's one theme.
        function test_viewsFollowTheDesktopsScheme() {
            verify(Theme.isDark)
            const dark = String(Theme.background)
            probe.setLight(true)
            try {
                verify(!Theme.isDark)
                verify(String(Theme.background) !== dark)
            } finally {
                probe.setLight(false)
            }
            verify(Theme.isDark)
        }
    }

    // A card with its shadow beside the same card over the steps drawn as stacked rectangles, as
    // the shadow was drawn before it kept a picture of them; the card is `cardWidth` by
    // `cardHeight`, on a ground 70 wider and 60 taller.
    Component {
        id: shadowedCard
        Rectangle {
            id: ground
            property real cardWidth: 90
            property real cardHeight: 60
            width: Math.ceil(cardWidth) + 70
            height: Math.ceil(cardHeight) + 60
            color: "white"
            property alias shadow: shadow
            property alias card: card
            Item {
                id: card
                x: 30
                y: 24
                width: ground.cardWidth
                height: ground.cardHeight
                SoftShadow {
                    id: shadow
                    anchors.fill: parent
                    cornerRadius: 9
                    blurRadius: 12
                    offsetY: 4
                    strength: 0.3
                    layers: 6
                }
            }
        }
    }
    Component {
        id: stackedSteps
        Rectangle {
            id: ground
            property real cardWidth: 90
            property real cardHeight: 60
            width: Math.ceil(cardWidth) + 70
            height: Math.ceil(cardHeight) + 60
            color: "white"
            Repeater {
                model: 6
                Rectangle {
                    readonly property real spread: (index + 1) * 12 / 6
                    x: 30 - spread
                    y: 24 + 4 - spread
                    width: ground.cardWidth + 2 * spread
                    height: ground.cardHeight + 2 * spread
                    radius: Math.min(9 + spread, Math.min(width, height) / 2)
                    color: Qt.rgba(0, 0, 0, 0.3 / 6)
                }
            }
        }
    }

    TestCase {
        name: "SoftShadow"
        when: windowShown

        // A card the size of the corners and less, an ordinary one, a wide one and a tall one:
        // each shadow looks as its steps stacked do. (Whole pixels: the stacked rectangles
        // round their own fractional edges apart from any painted shape's.)
        function test_looksAsItsStepsStackedDo_data() {
            return [
                {tag: "smaller than its corners", width: 14, height: 10},
                {tag: "a card", width: 90, height: 60},
                {tag: "wide", width: 420, height: 61},
                {tag: "tall", width: 48, height: 330}
            ]
        }
        function test_looksAsItsStepsStackedDo(data) {
            const size = {cardWidth: data.width, cardHeight: data.height}
            // One after the other at the same place, so that both grabs read the same pixels
            // of the window at any zoom.
            const shadowed = createTemporaryObject(shadowedCard, root, size)
            waitForRendering(shadowed)
            const a = grabImage(shadowed)
            const w = shadowed.width
            const h = shadowed.height
            shadowed.destroy()
            const stacked = createTemporaryObject(stackedSteps, root, size)
            waitForRendering(stacked)
            const b = grabImage(stacked)
            let worst = 0
            let where = ""
            let shaded = 0
            for (let y = 0; y < h; ++y) {
                for (let x = 0; x < w; ++x) {
                    const p = a.pixel(x, y)
                    const q = b.pixel(x, y)
                    const d = Math.max(Math.abs(p.r - q.r), Math.abs(p.g - q.g),
                                       Math.abs(p.b - q.b))
                    if (d > worst) {
                        worst = d
                        where = x + "," + y
                    }
                    shaded += q.r < 0.99 ? 1 : 0
                }
            }
            verify(shaded > 4 * (w + h), "the steps shade the ground: " + shaded)
            // A channel within 3 of 255 anywhere: the rims' smoothing may round apart.
            verify(worst <= 3 / 255,
                   "the largest difference is " + worst * 255 + " of 255, at " + where)
        }

        function test_keepsAPictureOfItsCornersWhateverTheSize() {
            const shadowed = createTemporaryObject(shadowedCard, root,
                                                   {cardWidth: 420, cardHeight: 320})
            const picture = findChild(shadowed.shadow, "softShadowPicture")
            tryVerify(() => picture.paints === 1, 5000)
            // The corners reach 21 points in (the corner radius and the reach): two of them, a
            // pixel clear of each, and the row or column stretched between, in the screen's
            // pixels.
            const most = 2 * (Math.ceil(21 * Screen.devicePixelRatio) + 1) + 1
            verify(picture.pictureSize.width <= most && picture.pictureSize.height <= most,
                   "a picture of " + picture.pictureSize.width + " by "
                   + picture.pictureSize.height + " for a shadow of " + picture.width + " by "
                   + picture.height)
        }

        function test_drawsItsPictureOnceWhileWhatIsAroundItChanges() {
            const shadowed = createTemporaryObject(shadowedCard, root)
            const picture = findChild(shadowed.shadow, "softShadowPicture")
            verify(picture, "the shadow keeps a picture of its steps")
            tryVerify(() => picture.paints === 1, 5000)
            // The card fades, grows and moves, as a card's entrance does, and its ground changes.
            for (let i = 1; i <= 10; ++i) {
                shadowed.card.opacity = i / 10
                shadowed.card.scale = 0.9 + i / 100
                shadowed.card.x = 30 + i
                shadowed.color = i % 2 ? "white" : "#fefefe"
                waitForRendering(shadowed)
            }
            compare(picture.paints, 1)
            // A size of whole pixels more only moves the picture's pieces; a fraction of a pixel
            // more draws it again (a fraction at any scale), and so does a new look.
            shadowed.cardWidth = 100
            waitForRendering(shadowed)
            compare(picture.paints, 1)
            shadowed.cardWidth = 100.3
            tryVerify(() => picture.paints === 2, 5000)
            shadowed.shadow.strength = 0.2
            tryVerify(() => picture.paints === 3, 5000)
        }
    }

    TestCase {
        name: "Marks"
        when: windowShown

        function test_faceHopsAndLands() {
            const c = createTemporaryObject(marks, root)
            const face = c.face
            let clock = 1000000
            face.now = () => clock
            verify(face.Accessible.ignored)
            face.hops = true
            verify(face.hopStart !== 0)
            const start = face.hopStart
            // Stopped 0.7 s into a cycle it turns still at once.
            clock = start + 700
            face.hops = false
            compare(face.hopStart, 0)
            // Stopped and restarted during the landing wait, the cycle keeps its start.
            face.hops = true
            const second = face.hopStart
            clock = second + 200
            face.hops = false
            verify(face.hopStart !== 0)
            face.hops = true
            compare(face.hopStart, second)
        }

        function test_reducedMotionHoldsTheMarksStill() {
            probe.setReduceMotion(true)
            try {
                const c = createTemporaryObject(marks, root)
                verify(c.lock.done)
                c.face.hops = true
                compare(c.face.hopStart, 0)
                c.brief.rises = true
                verify(!c.brief.rising)
            } finally {
                probe.setReduceMotion(false)
            }
        }

        // The face's "z" is there while it sleeps, beside its top half and as strong as the
        // fold, and gone once it is awake again; a face that never sleeps has none.
        function test_theFacesZShowsOnlyWhileItSleeps_data() {
            return [
                { tag: "moving", reduceMotion: false },
                { tag: "with reduced motion", reduceMotion: true },
            ]
        }
        function test_theFacesZShowsOnlyWhileItSleeps(data) {
            probe.setReduceMotion(data.reduceMotion)
            try {
                const c = createTemporaryObject(marks, root)
                const face = c.face
                const z = findChild(face, "torvaneFaceSleep")
                verify(z)
                compare(z.item, null)
                face.asleep = true
                tryVerify(() => Math.abs(face.fold - 1) < 0.01 && z.item !== null, 5000)
                compare(z.item.text, "z")
                compare(z.item.font.weight, Font.Black)
                fuzzyCompare(z.item.opacity, face.fold, 0.001)
                verify(z.x > face.width, "the z stands beside the face")
                fuzzyCompare(z.y + z.height, 0.5 * face.pointSize, 0.5)
                face.asleep = false
                tryVerify(() => z.item === null, 5000)
                compare(face.fold, 0)
            } finally {
                probe.setReduceMotion(false)
            }
        }

        // A layout reads the item's own baseline: a mark whose baseline only QML could read
        // hung below the line, its top on the words' baseline.
        function test_marksStandOnTheBaselineOfTheWordsBesideThem() {
            const c = createTemporaryObject(markedLine, root)
            tryVerify(() => c.words.baselineOffset > 0 && c.face.baselineOffset > 0)
            const line = c.words.y + c.words.baselineOffset
            fuzzyCompare(c.face.y + c.face.baselineOffset, line, 0.5)
            fuzzyCompare(c.lock.y + c.lock.baselineOffset, line, 0.5)
            verify(c.face.y < c.words.y + c.words.baselineOffset - 1, "the face hangs below the line")
        }

        function test_lockPlaysOnceAndBriefIsNamed() {
            const c = createTemporaryObject(marks, root)
            verify(c.lock.implicitHeight > 0)
            tryVerify(() => c.lock.done, 5000)
            compare(c.brief.Accessible.name, "Morning brief")
            verify(!c.brief.rising)
            c.brief.rises = true
            verify(c.brief.rising)
            tryVerify(() => !c.brief.rising, 5000)
        }
    }

    // Each kind of control with a text from elsewhere: as the style draws it, and through the
    // kit's plain content.
    readonly property url folderIcon: "qrc:/qt/qml/Torvane/Kit/icons/folder-fill.svg"
    Component { id: styleButton; Button { } }
    Component { id: kitButton; Button { contentItem: ControlText {} } }
    Component { id: styleMenuItem; MenuItem { checkable: true } }
    Component { id: kitMenuItem; MenuItem { checkable: true; contentItem: ControlText {} } }
    Component { id: styleIconMenuItem; MenuItem { icon.source: root.folderIcon; highlighted: true } }
    Component {
        id: kitIconMenuItem
        MenuItem { icon.source: root.folderIcon; highlighted: true; contentItem: ControlText {} }
    }
    Component { id: styleDelegate; ItemDelegate { width: 220; icon.source: root.folderIcon } }
    Component {
        id: kitDelegate
        ItemDelegate { width: 220; icon.source: root.folderIcon; contentItem: ControlText {} }
    }
    Component { id: styleCheckDelegate; CheckDelegate { } }
    Component { id: kitCheckDelegate; CheckDelegate { contentItem: ControlText {} } }
    Component { id: styleCheckBox; CheckBox { } }
    Component { id: kitCheckBox; CheckBox { contentItem: ControlText {} } }
    Component { id: styleSwitch; Switch { } }
    Component { id: kitSwitch; Switch { contentItem: ControlText {} } }
    Component { id: styleRadio; RadioButton { } }
    Component { id: kitRadio; RadioButton { contentItem: ControlText {} } }
    Component { id: styleTab; TabButton { } }
    Component { id: kitTab; TabButton { contentItem: ControlText {} } }
    Component { id: styleIconButton; Button { icon.source: root.folderIcon; width: 200 } }
    Component {
        id: kitIconButton
        Button { icon.source: root.folderIcon; width: 200; contentItem: ControlText {} }
    }
    Component {
        id: styleMirrored
        Button { icon.source: root.folderIcon; LayoutMirroring.enabled: true }
    }
    Component {
        id: kitMirrored
        Button {
            icon.source: root.folderIcon
            LayoutMirroring.enabled: true
            contentItem: ControlText {}
        }
    }
    Component { id: styleNarrow; Button { icon.source: root.folderIcon; width: 90 } }
    Component {
        id: kitNarrow
        Button { icon.source: root.folderIcon; width: 90; contentItem: ControlText {} }
    }
    Component {
        id: styleUnder
        ToolButton { icon.source: root.folderIcon; display: AbstractButton.TextUnderIcon }
    }
    Component {
        id: kitUnder
        ToolButton {
            icon.source: root.folderIcon
            display: AbstractButton.TextUnderIcon
            contentItem: ControlText {}
        }
    }

    TestCase {
        id: controlTextCase
        name: "ControlText"
        when: windowShown

        function controls() {
            return [
                {tag: "button", style: styleButton, kit: kitButton},
                {tag: "menu item", style: styleMenuItem, kit: kitMenuItem},
                {tag: "highlighted menu item with an icon", style: styleIconMenuItem,
                 kit: kitIconMenuItem},
                {tag: "item delegate", style: styleDelegate, kit: kitDelegate},
                {tag: "check delegate", style: styleCheckDelegate, kit: kitCheckDelegate},
                {tag: "check box", style: styleCheckBox, kit: kitCheckBox},
                {tag: "switch", style: styleSwitch, kit: kitSwitch},
                {tag: "radio button", style: styleRadio, kit: kitRadio},
                {tag: "tab button", style: styleTab, kit: kitTab},
                {tag: "wide button with an icon", style: styleIconButton, kit: kitIconButton},
                {tag: "mirrored button", style: styleMirrored, kit: kitMirrored},
                {tag: "narrow button that elides", style: styleNarrow, kit: kitNarrow},
                {tag: "text under the icon", style: styleUnder, kit: kitUnder},
            ]
        }

        function test_drawsAPlainTextAsTheStyleDoes_data() { return controlTextCase.controls() }
        function test_drawsAPlainTextAsTheStyleDoes(data) {
            const text = "Trip notes for the team"
            // Each in a place of its own: radio and tab buttons side by side would uncheck each
            // other.
            const drawn = createTemporaryObject(data.style, createTemporaryObject(place, root),
                                                {"text": text, "checked": true})
            const plain = createTemporaryObject(data.kit,
                                                createTemporaryObject(place, root, {"y": 200}),
                                                {"text": text, "checked": true})
            compare(plain.implicitWidth, drawn.implicitWidth)
            compare(plain.implicitHeight, drawn.implicitHeight)
            tryVerify(() => grabImage(plain).equals(grabImage(drawn)), 5000,
                      "drawn as the style draws it")
        }

        function test_showsTextFromElsewhereAsTypedAndFetchesNothing_data() {
            const texts = [
                {name: "an image", image: true},
                {name: "markup", text: "<b>Work</b> &amp; <i>play</i>"},
                {name: "a long word", text: "W".repeat(4000)},
            ]
            const out = []
            for (const c of controlTextCase.controls()) {
                for (const t of texts)
                    out.push({tag: c.tag + " with " + t.name, kit: c.kit, text: t.text,
                              image: !!t.image})
            }
            return out
        }
        function test_showsTextFromElsewhereAsTypedAndFetchesNothing(data) {
            const port = probe.listen()
            const path = "/" + data.tag.replace(/ /g, "-") + ".png"
            const text = data.image ? "Work <img src=\"http://127.0.0.1:" + port + path + "\">"
                                    : data.text
            // Made, laid out and drawn: an image in a style's content ends the process here.
            const made = createTemporaryObject(data.kit, root, {"text": text})
            waitForRendering(made)
            compare(made.contentItem.textFormat, Text.PlainText)
            compare(made.contentItem.text, text)
            if (data.image) {
                // What the control would fetch is asked for before a later text's image.
                createTemporaryObject(fetching, root, {"port": port, "path": path + ".after"})
                tryVerify(() => probe.requested().indexOf(path + ".after") >= 0, 10000)
                compare(probe.requested().indexOf(path), -1)
            }
        }
    }

    Component { id: place; Item { } }
    Component {
        id: fetching
        Text {
            property int port
            property string path
            textFormat: Text.RichText
            text: "<img src=\"http://127.0.0.1:" + port + path + "\">"
        }
    }
}
