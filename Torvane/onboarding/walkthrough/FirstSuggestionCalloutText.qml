import QtQuick
import Torvane.Kit
import Torvane.Onboarding

// A callout's text drawn from the markup's runs, word by word in the body style: bold runs at
// the heaviest weight, a symbol's name drawn as that icon at the text's size. The runs are the
// app's own copy; each word is still set as plain text.
Flow {
    id: callout

    property var parts: []
    property color color: "white"

    // Each run cut into words that keep the spaces after them, so that the lines break between
    // words as a text layout would.
    readonly property var words: {
        const out = []
        for (const part of callout.parts) {
            if (part.isSymbol) {
                out.push({ text: part.text, isSymbol: true, isBold: false })
                continue
            }
            const pieces = part.text.match(/\S+\s*|\s+/g) || []
            for (const piece of pieces)
                out.push({ text: piece, isSymbol: false, isBold: part.isBold })
        }
        return out
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: callout.words.map(w => w.isSymbol ? "" : w.text).join("").trim()

    Repeater {
        model: callout.words
        delegate: Loader {
            required property var modelData
            sourceComponent: modelData.isSymbol ? symbol : word
            Component {
                id: word
                Text {
                    text: modelData.text
                    textFormat: Text.PlainText
                    color: callout.color
                    font.pixelSize: Theme.body
                    font.weight: modelData.isBold ? Font.Black : Font.Normal
                    Accessible.ignored: true
                }
            }
            Component {
                id: symbol
                SymbolImage {
                    name: modelData.text
                    color: callout.color
                    pointSize: Theme.body
                    width: visible ? implicitWidth : 0
                    visible: found
                    Accessible.ignored: true
                }
            }
        }
    }
}
