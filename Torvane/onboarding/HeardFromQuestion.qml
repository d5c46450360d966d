import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// Once per machine, how the user found the product: a picker whose first choice moves them up
// the waitlist and gives way to the thank-you line at once. Nothing once answered before.
Column {
    id: question

    property InviteGateModel model

    objectName: "heardFromQuestion"
    spacing: 8

    Text {
        objectName: "heardFromThanks"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: question.model.answer !== ""
        text: "You\u2019ve moved up the waitlist. Thanks!"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: picker.visible
        text: "Want a bump up the waitlist? Tell us how you found us!"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    // A button that drops the answers down as a list of rows (rather than Qt's combo box, whose
    // indicator images Qt Quick Controls 6.4 can leave unfreed).
    Button {
        id: picker
        objectName: "heardFromPicker"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: question.model.answer === "" && !question.model.answeredBefore
        text: "Choose\u2026"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.role: Accessible.ComboBox
        Accessible.name: "How did you find us?"
        Accessible.description: text
        Accessible.onPressAction: answers.open()
        onClicked: answers.open()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: picker.text
                textFormat: Text.PlainText
                color: Theme.foreground
                font: picker.font
                Accessible.ignored: true
            }
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                pointSize: Theme.caption
                color: Theme.secondary
                Accessible.ignored: true
            }
        }
        Popup {
            id: answers
            objectName: "heardFromAnswers"
            y: picker.height
            width: Math.max(picker.width, 220)
            padding: 4
            // The keyboard moves to the first answer when the list opens (Tab or the arrows walk
            // the answers, Space chooses one, Escape closes the list).
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            function focusRow(i) {
                const row = answerRows.itemAt(i)
                if (row)
                    row.forceActiveFocus()
            }
            background: Rectangle {
                color: Theme.controlBackground
                radius: Theme.radiusField
                border.width: 0.5
                border.color: Theme.separator
            }
            contentItem: Column {
                Repeater {
                    id: answerRows
                    model: question.model.answers
                    delegate: ItemDelegate {
                        required property var modelData
                        required property int index
                        focus: index === 0
                        focusPolicy: Qt.StrongFocus
                        width: answers.availableWidth
                        text: modelData.label
                        contentItem: ControlText {}
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: modelData.label
                        Accessible.onPressAction: clicked()
                        Keys.onDownPressed: answers.focusRow(index + 1)
                        Keys.onUpPressed: answers.focusRow(index - 1)
                        onClicked: {
                            answers.close()
                            question.model.chooseAnswer(modelData.key)
                        }
                    }
                }
            }
        }
    }
}
