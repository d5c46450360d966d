import QtQuick
import Torvane.Kit

// A short centred paragraph whose marked terms ("[term]") carry a dotted underline and show
// their definition in a tooltip while the pointer rests on them. Read as one text.
CenteredFlow {
    id: flow

    property string markup
    property var definitions: []
    property int pixelSize: Theme.title2
    property color color: Theme.foreground
    readonly property var words: MessageKit.termWords(markup)
    readonly property string plainText: words.map(w => w.text + w.trailing).join(" ")

    spacing: spaceMetrics.advanceWidth(" ")
    lineSpacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: plainText

    FontMetrics {
        id: spaceMetrics
        font.family: Theme.fontFamily
        font.pixelSize: flow.pixelSize
    }
    Repeater {
        model: flow.words
        Item {
            id: word
            required property var modelData
            readonly property bool isTerm: modelData.term >= 0
            implicitWidth: termText.implicitWidth + trailingText.implicitWidth
            implicitHeight: termText.implicitHeight
            Accessible.ignored: true
            Text {
                id: termText
                text: word.modelData.text
                textFormat: Text.PlainText
                color: flow.color
                font.family: Theme.fontFamily
                font.pixelSize: flow.pixelSize
            }
            Text {
                id: trailingText
                x: termText.implicitWidth
                text: word.modelData.trailing
                textFormat: Text.PlainText
                color: flow.color
                font.family: Theme.fontFamily
                font.pixelSize: flow.pixelSize
            }
            // The dotted underline of a term, in the text's own colour.
            Row {
                visible: word.isTerm
                y: termText.baselineOffset + 2
                spacing: 2
                Repeater {
                    model: word.isTerm ? Math.floor(termText.implicitWidth / 4) : 0
                    Rectangle { width: 2; height: 1.5; radius: 0.75; color: flow.color }
                }
            }
            MessageHoverTracking {
                id: tracking
                active: word.isTerm
            }
            MessageTooltipPresenter {
                enabled: word.isTerm
                text: word.isTerm && word.modelData.term < flow.definitions.length
                      ? flow.definitions[word.modelData.term] : ""
                hovered: word.isTerm && tracking.hovered
                headroom: tracking.headroom
                edge: Qt.TopEdge
                alignment: Qt.AlignHCenter
                maxWidth: 280
            }
        }
    }
}
