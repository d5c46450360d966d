import QtQuick
import QtQuick.Controls
import Torvane.Kit

// Where the user writes their feedback: plain text, 130 points high, with the placeholder over
// it while it is empty. It takes the keyboard focus as soon as it comes on screen. Tab and
// Shift+Tab move on to the form's other controls, as in every form of the desktop; Ctrl+Tab
// writes a tab.
Rectangle {
    id: box

    property alias text: area.text
    property string placeholder
    readonly property alias editor: area

    implicitHeight: 130
    radius: 20
    color: Theme.field
    border.width: area.activeFocus ? 2 : 0.5
    border.color: area.activeFocus ? Theme.accent : Theme.separator

    ScrollView {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // Holds the keyboard for its text box, which screen readers hear as focused: the
        // scroller itself is no control of its own.
        Accessible.ignored: true

        TextArea {
            id: area
            objectName: "feedbackText"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            padding: 0
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            background: null
            Accessible.role: Accessible.EditableText
            Accessible.name: box.placeholder
            Component.onCompleted: Qt.callLater(() => area.forceActiveFocus())
            Keys.onPressed: (event) => {
                event.accepted = TextTabKeys.press(area, event.key, event.modifiers)
            }
        }
    }
    Text {
        x: 14 + 5
        y: 10
        visible: area.text.length === 0
        text: box.placeholder
        textFormat: Text.PlainText
        color: Theme.tertiary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.ignored: true
    }
}
