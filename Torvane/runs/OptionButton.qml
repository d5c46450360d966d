import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Runs

// One answer of the multiple-choice input: an offered option (`label`) or, with `own`, the
// user's own words. A chip opens its note field and send button while hovered, focused or
// holding a note; a row shows the whole option on as many lines as it needs and has no note.
Control {
    id: answer
    required property ExecutionOptionsInputState inputState
    property string label
    property bool own: false
    property string placeholder
    property bool isRow: false
    property bool alwaysExpanded: false
    property real zoom: 1
    property bool reduceMotion: false

    // Re-read the state's answers whenever its notes or sending change.
    property int revision: 0
    Connections {
        target: answer.inputState
        function onNotesChanged() { answer.revision++ }
        function onSendingChanged() { answer.revision++ }
    }
    // (The revision is read so that each binding follows it.)
    readonly property string note: revision >= 0 ? inputState.note(label, own) : ""
    readonly property bool hasNote: revision >= 0 && inputState.hasNote(label, own)
    readonly property bool sending: revision >= 0 && inputState.isSending(label, own)
    readonly property bool usable: !inputState.busy
    readonly property bool expanded: isRow ? false
        : (alwaysExpanded || sending) ? true
        : !usable ? false
        : (hover.hovered || noteField.activeFocus || note !== "")
    readonly property real faceHeight: (isRow ? 36 : 28) * zoom

    objectName: own ? "ownAnswer" : "option:" + label
    padding: isRow ? 0 : 4 * zoom
    ControlRole.role: Accessible.Grouping
    Accessible.name: own ? "Answer in your own words" : label

    HoverHandler { id: hover }

    background: Rectangle {
        radius: answer.isRow ? 18 * answer.zoom : height / 2
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
        border.width: 1
        border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.12)
    }

    contentItem: RowLayout {
        spacing: 2 * answer.zoom

        Button {
            id: face
            objectName: answer.own ? "ownAnswerFace" : "optionFace:" + answer.label
            Layout.fillWidth: answer.isRow
            Layout.minimumHeight: answer.faceHeight
            enabled: answer.usable
            flat: true
            Accessible.name: answer.own ? "Answer in your own words" : answer.label
            Accessible.description: answer.own ? "" : "Sends this answer"
            Accessible.onPressAction: if (enabled) clicked()
            ToolTip.visible: answer.own && hovered
            ToolTip.text: "Answer in your own words"
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            leftPadding: (answer.isRow ? 14 : 10) * answer.zoom
            rightPadding: leftPadding
            topPadding: (answer.isRow ? 8 : 6) * answer.zoom
            bottomPadding: topPadding
            contentItem: ControlText {
                text: answer.own ? "\u{1F4AC}" : answer.label
                font.pointSize: 13 * answer.zoom
                font.weight: Font.DemiBold
                wrapMode: answer.isRow ? Text.WordWrap : Text.NoWrap
                horizontalAlignment: Text.AlignLeft
                Accessible.ignored: true
                verticalAlignment: Text.AlignTop
                elide: Text.ElideNone
                color: parent ? parent.palette.windowText : "transparent"
            }
            background: Rectangle {
                radius: answer.faceHeight / 2
                color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b,
                               face.hovered && answer.usable ? 0.2 : 0)
                Behavior on color { enabled: !answer.reduceMotion; ColorAnimation { duration: 100 } }
            }
            onClicked: answer.own ? noteField.forceActiveFocus() : answer.inputState.submit(answer.label, false)
        }

        TextField {
            id: noteField
            objectName: answer.own ? "ownAnswerField" : "noteField:" + answer.label
            Layout.fillWidth: true
            Layout.leftMargin: (answer.own ? 2 : 4) * answer.zoom
            visible: answer.expanded
            enabled: answer.usable
            text: answer.note
            Accessible.description: answer.placeholder
            FieldPlaceholder {
                text: answer.placeholder
            }
            font.pointSize: 13 * answer.zoom
            background: null
            Accessible.name: answer.own ? "Your answer" : "More context for " + answer.label
            onTextEdited: answer.inputState.setNote(answer.label, answer.own, text)
            onAccepted: if (!answer.own || answer.hasNote) answer.inputState.submit(answer.label, answer.own)
            Keys.onEscapePressed: {
                answer.inputState.setNote(answer.label, answer.own, "")
                focus = false
            }
            opacity: visible ? 1 : 0
            Behavior on opacity { enabled: !answer.reduceMotion; NumberAnimation { duration: 220 } }
        }

        BusyIndicator {
            visible: answer.sending
            running: visible
            Layout.preferredWidth: 28 * answer.zoom
            Layout.preferredHeight: 28 * answer.zoom
            Layout.rightMargin: answer.isRow ? 10 * answer.zoom : 0
            Accessible.name: "Sending"
        }

        RoundButton {
            objectName: answer.own ? "ownAnswerSend" : "noteSend:" + answer.label
            visible: answer.expanded && !answer.sending
            enabled: answer.usable && (!answer.own || answer.hasNote)
            text: "\u2191"
            font.pointSize: 13 * answer.zoom
            Accessible.name: answer.own ? "Send answer" : "Send with context"
            Accessible.onPressAction: if (enabled) clicked()
            ToolTip.visible: hovered
            ToolTip.text: answer.own ? "Send answer" : "Send with context"
            onClicked: answer.inputState.submit(answer.label, answer.own)
        }
    }
}
