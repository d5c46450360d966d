import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Messages
import MessagesTest

// The plain text editor as a person types in it: exactly the typed characters, read-only
// until allowed, and the bound text both ways.
Item {
    id: root
    width: 500
    height: 400

    Component {
        id: editorComponent
        PlainTextEditor {
            width: 300
            height: 150
            accessibleName: "Latest agent prefill"
        }
    }

    TestCase {
        name: "PlainTextEditor"
        when: windowShown

        function make(properties) {
            const editor = createTemporaryObject(editorComponent, root, properties)
            verify(editor)
            const area = findChild(editor, "plainTextArea")
            verify(area)
            return {editor: editor, area: area}
        }

        function test_readOnlyUntilAllowedThenTypedExactly() {
            const e = make({text: "start"})
            mouseClick(e.area, 60, 10)
            keyClick(Qt.Key_X)
            compare(e.editor.text, "start")
            // Selectable and copyable all the same.
            e.area.selectAll()
            keySequence(StandardKey.Copy)
            compare(Probe.clipboardText(), "start")

            e.editor.isEditable = true
            e.area.cursorPosition = e.area.length
            keyClick(Qt.Key_QuoteDbl)
            keyClick(Qt.Key_Minus)
            keyClick(Qt.Key_Minus)
            keyClick(Qt.Key_Space)
            for (const key of [Qt.Key_T, Qt.Key_E, Qt.Key_H])
                keyClick(key)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_A)
            compare(e.editor.text, "start\"-- teh\na")
            compare(e.area.textFormat, TextEdit.PlainText)
        }

        function test_theBoundTextBothWays() {
            const e = make({text: "one", isEditable: true})
            e.editor.text = "two"
            compare(e.area.text, "two")
            e.area.select(0, 2)
            e.editor.text = "two"
            compare(e.area.selectedText, "tw")
            compare(e.area.canUndo, false)
            e.area.forceActiveFocus()
            e.area.cursorPosition = 3
            keyClick(Qt.Key_S)
            compare(e.editor.text, "twos")
            e.editor.text = "twos"
            verify(e.area.canUndo)
        }

        function test_longTextWrapsAndScrollsDownOnly() {
            const e = make({text: "a-very-long-unbroken-token".repeat(20) + "\n" + "line\n".repeat(40)})
            verify(e.area.contentWidth <= e.editor.width)
            verify(e.area.height > e.editor.height)
            compare(e.editor.ScrollBar.horizontal.policy, ScrollBar.AlwaysOff)
            compare(e.area.font.family, SystemFonts.smallFixed.family)
            verify(e.area.font.pointSize < Qt.application.font.pointSize + 0.01)
        }
    }
}
