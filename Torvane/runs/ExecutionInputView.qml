import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Runs

// A run's question at the foot of its chat thread: the waiting mark and the question, "Open tab"
// while the chat's browser task has a tab open, the card's error, and the answer controls of the
// question's form (the access button with "Continue without access", the offered answers, or
// the answer field). What it shows and does is ExecutionInputCard's.
Rectangle {
    id: card
    objectName: "execution-user-input"
    required property ExecutionsModel executions
    required property BrowserModel browser
    required property string chatId
    // The question's record (ExecutionInputRequest as JSON).
    required property var request
    property real zoom: 1
    readonly property ExecutionInputCard cardState: inputCard

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
    Accessible.role: Accessible.Grouping
    Accessible.name: inputCard.question

    ExecutionInputCard {
        id: inputCard
        executions: card.executions
        browser: card.browser
        chatId: card.chatId
        request: card.request
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            WaitingMark {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 3
                size: 14 * card.zoom
            }
            TextEdit {
                objectName: "executionQuestion"
                Layout.fillWidth: true
                text: inputCard.question
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: palette.text
                font.pixelSize: 13 * card.zoom
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        OpenTabButton {
            visible: inputCard.hasTab
            helpText: inputCard.tabHelp
            onActivated: inputCard.openTab()
        }

        InlineError {
            objectName: "executionInputError"
            Layout.fillWidth: true
            visible: inputCard.errorText !== ""
            text: inputCard.errorText
            style: Theme.caption
            zoom: card.zoom
            fileID: "Runs/ExecutionInputView.qml"
            line: 73
        }

        RowLayout {
            objectName: "executionAccessRow"
            Layout.fillWidth: true
            visible: inputCard.form === "access"
            spacing: 8
            ExecutionAccessButton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: inputCard.accessTitle
                busy: inputCard.requestingAccess
                onActivated: inputCard.requestAccess()
            }
            Button {
                objectName: "continueWithoutAccess"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Continue without access"
                opacity: 0.8
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: inputCard.send("")
            }
        }

        ColumnLayout {
            objectName: "executionChoices"
            Layout.fillWidth: true
            visible: inputCard.form === "choices"
            spacing: 6
            Repeater {
                model: inputCard.options
                delegate: Button {
                    required property string modelData
                    objectName: "choice:" + modelData
                    Layout.fillWidth: true
                    text: modelData
                    font.pixelSize: 13 * card.zoom
                    Accessible.name: modelData
                    Accessible.onPressAction: clicked()
                    onClicked: inputCard.send(modelData)
                    contentItem: ControlText {
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignLeft
                        font: parent.font
                        verticalAlignment: Text.AlignTop
                        elide: Text.ElideNone
                        color: parent ? parent.palette.windowText : "transparent"
                    }
                }
            }
        }

        AnswerField {
            Layout.fillWidth: true
            visible: inputCard.form !== "access"
            card: inputCard
            zoom: card.zoom
        }
    }
}
