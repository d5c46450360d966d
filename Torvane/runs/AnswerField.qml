import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Runs

// The answer field of a question card: the draft (or the proposed answer) in a text area and
// the send button. Return sends, Shift-Return breaks the line.
RowLayout {
    id: field
    required property ExecutionInputCard card
    property real zoom: 1
    spacing: 6

    TextArea {
        id: area
        objectName: "executionAnswerField"
        Layout.fillWidth: true
        text: field.card.text
        Accessible.description: field.card.placeholder
        FieldPlaceholder {
            text: field.card.placeholder
        }
        wrapMode: TextEdit.Wrap
        font.pixelSize: 13 * field.zoom
        Accessible.name: field.card.placeholder
        onTextChanged: if (text !== field.card.text) field.card.text = text
        Keys.onReturnPressed: (event) => {
            if (event.modifiers & Qt.ShiftModifier || inputMethodComposing) {
                event.accepted = false
                return
            }
            event.accepted = true
            field.card.submit()
        }
    }
    RoundButton {
        objectName: "executionSendAnswer"
        text: "\u2191"
        enabled: field.card.canSend
        Accessible.name: field.card.actionLabel
        Accessible.onPressAction: if (enabled) clicked()
        ToolTip.visible: hovered
        ToolTip.text: field.card.actionLabel
        onClicked: field.card.submit()
    }
}
