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
        ControlRole.role: Accessible.ComboBox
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
            // Below the picker where the window has room for the whole list, else above it when
            // there is more room there (measured as it opens, where the picker is then); the
            // margins keep it inside the window whatever its size, and a list taller than the
            // room left scrolls.
            property bool opensAbove: false
            onAboutToShow: {
                const top = picker.mapToItem(null, 0, 0).y
                const below = picker.Window.height - margins - top - picker.height
                const above = top - margins
                opensAbove = implicitHeight + 4 > below && above > below
            }
            y: opensAbove ? -implicitHeight - 4 : picker.height + 4
            width: Math.max(picker.width, 220)
            margins: 8
            padding: 4
            // The keyboard moves to the first answer when the list opens (Tab or the arrows walk
            // the answers, Space chooses one, Escape closes the list).
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            function focusRow(i) {
                const row = answerRows.itemAt(i)
                if (!row)
                    return
                row.forceActiveFocus()
                // A row reached by the keyboard is scrolled into view.
                const top = row.y
                const bottom = row.y + row.height
                if (top < list.contentY)
                    list.contentY = top
                else if (bottom > list.contentY + list.height)
                    list.contentY = bottom - list.height
            }
            background: Rectangle {
                color: Theme.controlBackground
                radius: Theme.radiusField
                border.width: 0.5
                border.color: Theme.separator
            }
            contentItem: Flickable {
                id: list
                implicitWidth: rows.implicitWidth
                implicitHeight: rows.implicitHeight
                contentWidth: width
                contentHeight: rows.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                ScrollIndicator.vertical: ScrollIndicator {}
                Column {
                    id: rows
                    objectName: "heardFromAnswerRows"
                    width: list.width
                    Repeater {
                        id: answerRows
                        model: question.model.answers
                        delegate: ItemDelegate {
                            required property var modelData
                            required property int index
                            objectName: "heardFromAnswer-" + modelData.key
                            focus: index === 0
                            focusPolicy: Qt.StrongFocus
                            width: answers.availableWidth
                            text: modelData.label
                            contentItem: ControlText {}
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body
                            ControlRole.role: Accessible.MenuItem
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
}
