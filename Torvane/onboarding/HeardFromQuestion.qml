import QtQuick
import QtQuick.Controls
import Torvane.Messages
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
    ComboBox {
        id: picker
        objectName: "heardFromPicker"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: question.model.answer === "" && !question.model.answeredBefore
        model: [{"key": "", "label": "Choose\u2026"}].concat(question.model.answers)
        textRole: "label"
        valueRole: "key"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.name: "How did you find us?"
        // On the value: a choice made through the accessibility bus sets it too.
        onCurrentIndexChanged: {
            if (currentIndex > 0)
                question.model.chooseAnswer(question.model.answers[currentIndex - 1].key)
        }
    }
}
