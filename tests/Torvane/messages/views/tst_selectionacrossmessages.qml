import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Torvane.Messages
import MessagesTest

// One selection dragged across the texts of several messages and copied as one, as a person
// does it with the pointer and the copy key.
Item {
    id: root
    width: 640
    height: 700

    TextField {
        id: field
        x: 460
        y: 0
        width: 160
    }

    // Five rows of a list, each with its message text (a loader each, so a test can take a
    // row's view away); row 2 shows a second text under its message.
    Component {
        id: transcriptComponent
        Column {
            id: transcript
            property TextSelectionGroup group: TextSelectionGroup {}
            property var texts: [
                "Row zero says hello there",
                "Row one carries a few words",
                "Row two has Café 👍🏽 and e\u0301 in it",
                "Row three is next in line",
                "Row four is the last one"
            ]
            function view(i) { return repeater.itemAt(i).loader.item }
            function extra() { return repeater.itemAt(2).extra.item }
            function loader(i) { return repeater.itemAt(i).loader }
            y: 40
            width: 420
            spacing: 10
            Repeater {
                id: repeater
                model: transcript.texts.length
                delegate: Column {
                    id: row
                    required property int index
                    property alias loader: loader
                    property alias extra: extra
                    TextSelectionGroup.row: index
                    width: transcript.width
                    spacing: 4
                    Loader {
                        id: loader
                        width: parent.width
                        sourceComponent: SelectableText {
                            width: loader.width
                            markdown: transcript.texts[row.index]
                            group: transcript.group
                            chatID: "chat-1"
                        }
                    }
                    Loader {
                        id: extra
                        active: row.index === 2
                        width: parent.width
                        sourceComponent: SelectableText {
                            width: extra.width
                            markdown: "A second text in row two"
                            group: transcript.group
                        }
                    }
                }
            }
        }
    }

    Component {
        id: otherWindowComponent
        Window {
            id: otherWindow
            property alias text: otherText
            property TextSelectionGroup group
            visible: true
            width: 300
            height: 100
            SelectableText {
                id: otherText
                width: 300
                markdown: "A text in another window"
                group: otherWindow.group
                TextSelectionGroup.row: 0
            }
        }
    }

    function range(view) {
        return [view.selectionStart, view.selectionEnd]
    }

    TestCase {
        name: "SelectionAcrossMessages"
        when: windowShown

        property var t

        function init() {
            t = createTemporaryObject(transcriptComponent, root)
            verify(t)
            waitForRendering(t)
        }

        // Presses in `from` at x, drags to x in `to`, and lets go.
        function drag(from, fromX, to, toX, toY) {
            const y = from.height / 2
            mousePress(from, fromX, y)
            const target = to.mapToItem(from, toX, toY === undefined ? to.height / 2 : toY)
            mouseMove(from, target.x, target.y)
            mouseRelease(from, target.x, target.y)
        }

        function test_draggingDownSelectsAcrossAndCopiesAsOne() {
            const v1 = t.view(1), v2 = t.view(2), v3 = t.view(3), extra = t.extra()
            const i1 = v1.indexAt(60, v1.height / 2)
            const i3 = v3.indexAt(90, v3.height / 2)
            verify(i1 > 0 && i1 < v1.text.length)
            drag(v1, 60, v3, 90)
            compare(range(v1), [i1, v1.text.length])
            compare(range(v2), [0, v2.text.length])
            compare(range(extra), [0, extra.text.length])
            compare(range(v3), [0, i3])
            compare(range(t.view(0)), [0, 0])
            compare(range(t.view(4)), [0, 0])

            const before = Probe.actionCount()
            keySequence(StandardKey.Copy)
            const expected = v1.text.substring(i1) + "\n\n" + v2.text + "\n\n" + extra.text
                    + "\n\n" + v3.text.substring(0, i3)
            compare(Probe.clipboardText(), expected)
            verify(Probe.clipboardHtml().indexOf("Row two has") > 0)
            verify(Probe.clipboardRtf().indexOf("Row two has") > 0)
            compare(Probe.actionCount(), before + 1)
            compare(Probe.lastAction().controlId, "copy_selection")
            // User-perceived characters: the emoji with its skin tone is one, and so is the
            // e with its accent.
            compare(Probe.lastAction().characters, expected.length - 4)
            compare(Probe.lastAction().chatId, "chat-1")
        }

        function test_draggingUpSelectsFromThePointerToThePress() {
            const v1 = t.view(1), v3 = t.view(3)
            const i1 = v1.indexAt(60, v1.height / 2)
            const i3 = v3.indexAt(90, v3.height / 2)
            drag(v3, 90, v1, 60)
            compare(range(v1), [i1, v1.text.length])
            compare(range(t.view(2)), [0, t.view(2).text.length])
            compare(range(v3), [0, i3])
            v3.copy()
            compare(Probe.clipboardText(), v1.text.substring(i1) + "\n\n" + t.view(2).text + "\n\n"
                    + t.extra().text + "\n\n" + v3.text.substring(0, i3))
        }

        function test_backOverTheAnchorOnlyItsOwnSelectionStays() {
            const v1 = t.view(1), v3 = t.view(3)
            mousePress(v1, 30, v1.height / 2)
            let p = v3.mapToItem(v1, 90, v3.height / 2)
            mouseMove(v1, p.x, p.y)
            compare(range(t.view(2))[1], t.view(2).text.length)
            mouseMove(v1, 150, v1.height / 2)
            mouseRelease(v1, 150, v1.height / 2)
            compare(range(t.view(2)), [0, 0])
            compare(range(v3), [0, 0])
            const own = v1.selectedText
            verify(own.length > 0)
            v1.copy()
            compare(Probe.clipboardText(), own)
        }

        function test_pastTheTopOrBottomTakesTheWholeNearestText() {
            const v0 = t.view(0), v2 = t.view(2), v4 = t.view(4)
            // Above the first text (in the window's margin over the list): all of it.
            drag(v2, 80, v0, 80, -30)
            compare(range(v0), [0, v0.text.length])
            compare(range(t.view(1)), [0, t.view(1).text.length])
            // Below the last text: all of it.
            drag(v2, 80, v4, 80, v4.height + 30)
            compare(range(v4), [0, v4.text.length])
            compare(range(v0), [0, 0])
        }

        function test_aNewPressOrAnotherFocusEndsTheSelection() {
            const v1 = t.view(1), v3 = t.view(3)
            drag(v1, 60, v3, 90)
            mouseClick(t.view(4), 20, t.view(4).height / 2)
            for (const i of [0, 1, 2, 3])
                compare(range(t.view(i))[1] - range(t.view(i))[0], 0, "row " + i)
            compare(range(t.extra())[1] - range(t.extra())[0], 0)

            drag(v1, 60, v3, 90)
            mouseClick(field, 10, 10)
            verify(field.activeFocus)
            for (const i of [1, 2, 3])
                compare(range(t.view(i))[1] - range(t.view(i))[0], 0, "row " + i)

            drag(v1, 60, v3, 90)
            t.group.clear()
            for (const i of [1, 2, 3])
                compare(range(t.view(i))[1] - range(t.view(i))[0], 0, "row " + i)
        }

        function test_aViewInAnotherWindowNeverTakesPart() {
            const other = createTemporaryObject(otherWindowComponent, root, {group: t.group})
            tryCompare(other, "visible", true)
            drag(t.view(1), 60, t.view(3), 90)
            compare(range(other.text), [0, 0])
            compare(range(t.view(2)), [0, t.view(2).text.length])
        }

        function test_copiesHoldWhatTheTextsShowedDuringTheDrag() {
            const v1 = t.view(1), v3 = t.view(3)
            const shownBefore = t.view(2).text
            drag(v1, 60, v3, 90)
            // The row's view goes away (it scrolled out and was reused), and its message changes.
            t.loader(2).active = false
            v1.copy()
            verify(Probe.clipboardText().indexOf(shownBefore) > 0, Probe.clipboardText())
            // A view that comes (back) shows its part of the selection at once.
            t.loader(2).active = true
            compare(range(t.view(2)), [0, t.view(2).text.length])
        }

        function test_aTextWithoutAViewDuringTheDragIsNotCopied() {
            t.loader(2).active = false
            drag(t.view(1), 60, t.view(3), 90)
            t.view(1).copy()
            verify(Probe.clipboardText().indexOf("Row two") < 0, Probe.clipboardText())
            verify(Probe.clipboardText().indexOf("A second text") >= 0)
        }

        function test_aCopyWithNothingSelectedLeavesTheClipboard() {
            Probe.markClipboard()
            mouseClick(t.view(1), 20, t.view(1).height / 2)
            t.view(1).copy()
            compare(Probe.clipboardText(), "marker")
        }
    }
}
