import QtQuick
import Torvane.Kit
import Torvane.Messages
import Torvane.Onboarding

// The colleague's comment card: the avatar, the author and the time, and the question. The
// card that measures writes the question's top in the document back to the note.
Rectangle {
    id: card

    required property TourNote note
    // Writes the question's top back (only the card that is drawn does).
    property bool measures: false
    property Item root: null

    width: 280
    height: column.implicitHeight + 28
    radius: 8
    color: "white"
    border.width: 0.5
    border.color: Qt.rgba(0, 0, 0, 0.15)

    Accessible.role: Accessible.Grouping
    Accessible.name: "Your boss"

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        Row {
            spacing: 10
            Rectangle {
                width: 30
                height: 30
                radius: 15
                color: DocsLook.boss
                SymbolImage {
                    anchors.centerIn: parent
                    name: "person.fill"
                    color: "white"
                    pointSize: 14
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    text: "Your boss"
                    textFormat: Text.PlainText
                    font: card.note.nameFont
                    color: DocsLook.text
                    Accessible.ignored: true
                }
                Text {
                    text: "Just now"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: DocsLook.secondary
                    Accessible.ignored: true
                }
            }
        }
        Item {
            id: question
            width: parent.width
            height: 19
            SelectableText {
                objectName: "question"
                width: parent.width
                isSelectable: false
                labelColor: DocsLook.text
                styled: card.note.targetStyled()
                Accessible.name: text
            }
            function measure() {
                if (card.measures && card.root)
                    card.note.targetTop = question.mapToItem(card.root, 0, 0).y
            }
            Component.onCompleted: measure()
        }
    }
    onXChanged: question.measure()
    onYChanged: question.measure()
    onVisibleChanged: question.measure()
}
