import QtQuick
import Torvane.Kit
import Torvane.Chat

// The example prompts an empty composer types out, each followed by a steady caret. Typing runs
// only while the view shows, from the first example each time it shows again.
Row {
    id: root

    property alias examples: typing.examples
    readonly property alias typed: typing.typed
    property font font

    // What it types is no text of the user's: screen readers hear the text box's own name.
    Accessible.ignored: true

    TypedExamplesModel {
        id: typing
        running: root.visible
    }

    Text {
        objectName: "typedExample"
        width: Math.min(implicitWidth, root.width - caret.implicitWidth)
        textFormat: Text.PlainText
        elide: Text.ElideLeft
        text: typing.typed
        color: Theme.foreground
        font: root.font
    }
    Text {
        id: caret
        textFormat: Text.PlainText
        text: "|"
        color: Theme.secondary
        font: root.font
    }
}
