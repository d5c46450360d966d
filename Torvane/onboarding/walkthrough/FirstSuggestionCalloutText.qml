import QtQuick
import Torvane.Kit
import Torvane.Onboarding

// A callout's text drawn line by line where its measure broke it (the callout's `lines`, from the
// one layout that sizes the pill), each line's runs in the body style: bold runs at the heaviest
// weight, a symbol's name drawn as that icon at the text's size. Breaking the lines again here,
// word by word, counted each line's last space and could wrap a word the measure had kept, so a
// third line fell below a pill measured for two. The runs are the app's own copy; each is still
// set as plain text.
Item {
    id: callout

    // Lines of { parts: [{ text, isSymbol, isBold }], y, height }.
    property var lines: []
    property color color: "white"

    implicitHeight: {
        let bottom = 0
        for (const line of callout.lines)
            bottom = Math.max(bottom, line.y + line.height)
        return Math.ceil(bottom)
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: callout.lines.map(line => line.parts.map(p => p.isSymbol ? "" : p.text)
                                                          .join("")).join("")
                                  .replace(/\s+/g, " ").trim()

    Repeater {
        model: callout.lines
        delegate: Row {
            required property var modelData
            y: modelData.y
            height: modelData.height
            Repeater {
                model: modelData.parts
                delegate: Loader {
                    required property var modelData
                    sourceComponent: modelData.isSymbol ? symbol : run
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    Component {
                        id: run
                        Text {
                            text: modelData.text
                            textFormat: Text.PlainText
                            color: callout.color
                            // The family the measure sets the text in.
                            font.family: Theme.fontFamily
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
    }
}
