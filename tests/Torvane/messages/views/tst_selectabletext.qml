import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Messages
import MessagesTest

// One message text as a person uses it: what it shows, its links, its menu, truncation,
// measuring and updates.
Item {
    id: root
    width: 640
    height: 600

    Component {
        id: textComponent
        SelectableText {
            width: 300
        }
    }

    // A card whose own click handling sits under a text that is not selectable.
    Component {
        id: cardComponent
        Item {
            property alias text: cardText
            property int clicks: 0
            width: 300
            height: 200
            MouseArea {
                anchors.fill: parent
                onClicked: parent.clicks += 1
            }
            SelectableText {
                id: cardText
                width: 300
                isSelectable: false
                markdown: "Plain words here and [a link](https://example.com/card) too"
            }
        }
    }

    TestCase {
        name: "SelectableText"
        when: windowShown

        function init() {
            Probe.forgetWorkspaceCalls()
        }

        function make(properties) {
            const view = createTemporaryObject(textComponent, root, properties)
            verify(view)
            return view
        }

        function centre(view, link) {
            return {x: link.x + link.width / 2, y: link.y + link.height / 2}
        }

        function test_showsTheRenderedTextAndItsLinks() {
            const view = make({markdown: "# Title\n\nSee [the site](https://example.com/a) now"})
            compare(view.text, "Title\nSee the site now")
            compare(view.links.length, 1)
            compare(view.links[0].name, "the site")
            compare(view.links[0].url, "https://example.com/a")
            verify(view.links[0].width > 0 && view.links[0].height > 0)
            verify(view.implicitHeight > 20)
            // The link item stands over the link's text.
            const link = view.links[0]
            compare(view.linkIndex(link.x + 1, link.y + link.height / 2), view.text.indexOf("the site"))
            compare(view.linkIndex(link.x - 3, link.y + link.height / 2), -1)
        }

        function test_aPressOnALinkOpensItAndSelectsNothing() {
            const view = make({markdown: "See [the site](https://example.com/a) now"})
            view.select(0, 3)
            const at = centre(view, view.links[0])
            mouseClick(view, at.x, at.y)
            compare(Probe.workspaceCalls(), ["openURL https://example.com/a"])
            compare(view.selectionStart, 0)
            compare(view.selectionEnd, 3)
        }

        function test_otherLinksWaitForTheUser() {
            const view = make({markdown: "Open [the app](torvane://chat/1) or [a file](/etc/passwd)"})
            const asked = createTemporaryObject(signalSpyComponent, root,
                                                {target: view, signalName: "linkConfirmationRequested"})
            let at = centre(view, view.links[0])
            mouseClick(view, at.x, at.y)
            compare(asked.count, 1)
            compare(asked.signalArguments[0][0], "torvane://chat/1")
            compare(Probe.workspaceCalls(), [])
            verify(view.confirmation.visible)
            compare(view.confirmation.target, "torvane://chat/1")
            view.confirmation.accept()
            compare(Probe.workspaceCalls(), ["openURL torvane://chat/1"])
            tryCompare(view.confirmation, "visible", false)
            // Asked again and declined: nothing opens.
            mouseClick(view, at.x, at.y)
            verify(view.confirmation.visible)
            view.confirmation.reject()
            tryCompare(view.confirmation, "visible", false)
            compare(Probe.workspaceCalls(), ["openURL torvane://chat/1"])
            // A file outside the app's data folders is shown in the file manager, never opened.
            at = centre(view, view.links[1])
            mouseClick(view, at.x, at.y)
            compare(Probe.workspaceCalls()[1], "reveal /etc/passwd")
            compare(asked.count, 2)
        }

        function test_aTextThatIsNotSelectableLeavesClicksToTheCard() {
            const card = createTemporaryObject(cardComponent, root)
            const view = card.text
            mouseClick(view, 10, 8)
            compare(card.clicks, 1)
            compare(view.selectionEnd, 0)
            mouseMove(view, 10, 8)
            compare(Probe.cursorShape(view), Qt.ArrowCursor)
            const at = centre(view, view.links[0])
            mouseMove(view, at.x, at.y)
            compare(Probe.cursorShape(view), Qt.PointingHandCursor)
            mouseClick(view, at.x, at.y)
            compare(card.clicks, 1)
            compare(Probe.workspaceCalls(), ["openURL https://example.com/card"])
        }

        function test_aSelectableTextShowsTheIBeamOverText() {
            const view = make({markdown: "Plain words and [a link](https://example.com)"})
            mouseMove(view, 5, 8)
            compare(Probe.cursorShape(view), Qt.IBeamCursor)
            const at = centre(view, view.links[0])
            mouseMove(view, at.x, at.y)
            compare(Probe.cursorShape(view), Qt.PointingHandCursor)
        }

        function test_theMenuOnlyWithASelection() {
            const view = make({markdown: "Some words to select"})
            const menus = createTemporaryObject(signalSpyComponent, root,
                                                {target: view, signalName: "menuRequested"})
            mouseClick(view, 10, 8, Qt.RightButton)
            compare(menus.count, 0)
            view.select(0, 4)
            mouseClick(view, 10, 8, Qt.RightButton)
            compare(menus.count, 1)
            // Made on the first right click; its one item copies the selection.
            tryVerify(() => view.menu !== null && view.menu.opened)
            compare(view.menu.count, 1)
            compare(view.menu.itemAt(0).text, "Copy")
            view.menu.itemAt(0).triggered()
            compare(Probe.clipboardText(), "Some")
            view.menu.close()
            tryVerify(() => !view.menu.visible)
        }

        function test_dragSelectsAndTheCopyKeyCopies() {
            const view = make({markdown: "Some **words** to select", chatID: "chat-9"})
            mousePress(view, 1, 8)
            mouseMove(view, view.width - 1, 8)
            mouseRelease(view, view.width - 1, 8)
            compare(view.selectionStart, 0)
            compare(view.selectedText, view.text.substring(0, view.selectionEnd))
            verify(view.selectionEnd > 10)
            const before = Probe.actionCount()
            keySequence(StandardKey.Copy)
            compare(Probe.clipboardText(), view.selectedText)
            verify(Probe.clipboardHtml().indexOf("font-weight:bold;\">words") > 0)
            verify(Probe.clipboardRtf().indexOf("\\b words") > 0)
            compare(Probe.actionCount(), before + 1)
            compare(Probe.lastAction().controlId, "copy_selection")
            compare(Probe.lastAction().surface, "message")
            compare(Probe.lastAction().characters, view.selectedText.length)
            compare(Probe.lastAction().chatId, "chat-9")
        }

        function test_aDoubleClickSelectsAWord() {
            const view = make({markdown: "alpha beta gamma"})
            const x = (view.sizeThatFits(Infinity).width) / 2
            mouseDoubleClickSequence(view, x, 8)
            compare(view.selectedText, "beta")
        }

        function test_aLineLimitTruncatesWithAnEllipsis() {
            const markdown = "Line one with `code`\n\nLine two\n\nLine three\n\nLine four\n\nLine five"
            const view = make({markdown: markdown, lineLimit: 2})
            verify(view.truncated)
            verify(view.text.endsWith("\u2026"), view.text)
            verify(view.text.startsWith("Line one with code\nLine two"), view.text)
            verify(!Probe.hasBackground(view))
            const two = make({markdown: "Line one with `code`\n\nLine two"})
            compare(view.implicitHeight, two.implicitHeight)
            verify(Probe.hasBackground(two))
            // One long paragraph is cut to two lines at the view's width.
            const longView = make({markdown: "word ".repeat(80), lineLimit: 2})
            const one = make({markdown: "word"})
            verify(longView.truncated)
            verify(longView.implicitHeight < one.implicitHeight * 2.6, longView.implicitHeight)
            longView.width = 200
            verify(longView.text.length < 80 * 5)
            verify(longView.text.endsWith("\u2026"))
            // Without a limit nothing is cut.
            longView.lineLimit = 0
            verify(!longView.truncated)
            compare(longView.text, "word ".repeat(79) + "word")
        }

        function test_measuresAreKeptPerWidthUntilTheContentChanges() {
            const view = make({markdown: "Some text that is long enough to wrap at narrow widths"})
            const start = Probe.measureCount(view)
            const narrow = view.sizeThatFits(120)
            const wide = view.sizeThatFits(Infinity)
            const again = view.sizeThatFits(120)
            compare(Probe.measureCount(view), start + 2)
            compare(again, narrow)
            compare(narrow.width, 120)
            verify(narrow.height > wide.height)
            verify(wide.width > 120)
            view.markdown = "Other text"
            view.sizeThatFits(120)
            compare(Probe.measureCount(view), start + 3)
        }

        function test_updatesWithTheSameInputsTouchNothing() {
            const view = make({markdown: "Same text"})
            const applied = Probe.applyCount(view)
            view.markdown = "Same text"
            view.font = view.font
            view.width = 300
            compare(Probe.applyCount(view), applied)
            view.markdown = "Same text, more"
            compare(Probe.applyCount(view), applied + 1)
        }

        function test_aGrowingReplyIsLaidInFromItsLastParagraph() {
            let markdown = ""
            for (let i = 0; i < 20; ++i)
                markdown += "Paragraph " + i + " of the reply.\n\n"
            const view = make({markdown: markdown + "Streaming"})
            view.markdown = markdown + "Streaming more"
            verify(!Probe.lastChangeWhole(view))
            compare(Probe.lastChangeFrom(view), view.text.lastIndexOf("\n") + 1)
            view.markdown = "p" + markdown.substring(1) + "Streaming more"
            verify(Probe.lastChangeWhole(view))
        }

        function test_colourAndAlignmentApplyToTheWholeText() {
            const view = make({markdown: "> quoted [link](https://example.com)"})
            compare(Probe.foregroundAt(view, 0), "")
            view.color = "#ff0000"
            compare(Probe.foregroundAt(view, 0), "#ff0000")
            compare(Probe.foregroundAt(view, view.text.indexOf("link")), "#ff0000")
            view.alignment = Qt.AlignHCenter
            compare(Probe.alignmentAt(view, 0), 2)
            view.color = view.labelColor
            compare(Probe.foregroundAt(view, 0), "")
        }

        function test_aPreStyledTextIsShownInstead() {
            const view = make({markdown: "**ignored**", styled: Probe.boldText("Given words")})
            compare(view.text, "Given words")
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
