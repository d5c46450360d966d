import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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

    // As a scrolling settings page holds it: filling the width of a section's plate, within
    // the page's column, within a view that scrolls down only.
    Component {
        id: pageComponent
        ScrollView {
            id: page
            width: 360
            height: 300
            contentWidth: availableWidth
            property alias editor: editorOnPage
            ColumnLayout {
                width: page.availableWidth
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.margins: 20
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: rows.implicitHeight + 20
                        ColumnLayout {
                            id: rows
                            anchors.fill: parent
                            anchors.margins: 10
                            PlainTextEditor {
                                id: editorOnPage
                                visible: false
                                Layout.fillWidth: true
                                Layout.preferredHeight: 150
                                accessibleName: "Latest agent prefill"
                            }
                        }
                    }
                }
            }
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

        // On such a page, long wrapped text that arrives with the editor is laid out at the
        // plate's width, without the editor's width and the layouts' asking each other in turn.
        function test_onAPageItWrapsAtThePlatesWidth() {
            failOnWarning(/Binding loop/)
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            waitForRendering(page)
            page.editor.text = "a-very-long-unbroken-token ".repeat(40) + "\n" + "line\n".repeat(40)
            page.editor.visible = true
            waitForRendering(page)
            compare(page.editor.width, page.availableWidth - 60)
            const area = findChild(page.editor, "plainTextArea")
            verify(area.contentWidth <= page.editor.width)
            verify(area.height > page.editor.height)
        }
    }
}
