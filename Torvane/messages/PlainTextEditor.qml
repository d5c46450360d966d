import QtQuick
import QtQuick.Controls
import Torvane.Messages

// Long machine-made text (prompts, logs, raw model input) shown, and when allowed edited,
// character for character: plain text in the small fixed-width font, wrapped at the view's
// width, scrolling vertically. Nothing is substituted, corrected or underlined.
ScrollView {
    id: editor

    // The text, written through on every keystroke; a new value from outside replaces what
    // is shown, an equal one changes nothing.
    property string text
    property bool isEditable: false
    property string accessibleName: ""

    clip: true
    // Scrolling down only, the text's width is the view's: left to follow the wrapped text's
    // own width, it would change the width the text wraps at while the text was being laid out.
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    TextArea {
        id: area
        objectName: "plainTextArea"
        text: editor.text
        readOnly: !editor.isEditable
        selectByMouse: true
        persistentSelection: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        font: SystemFonts.smallFixed
        padding: 5
        background: Rectangle {
            color: "transparent"
            border.width: 1
            border.color: editor.palette.mid
        }
        Accessible.name: editor.accessibleName
        Accessible.readOnly: !editor.isEditable
        Accessible.editable: editor.isEditable
        onTextChanged: {
            if (editor.text !== text) {
                editor.text = text
            }
        }
    }
}
