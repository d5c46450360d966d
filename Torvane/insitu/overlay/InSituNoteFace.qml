import QtQuick
import Torvane.Kit

// What a collapsed note looks like: the product's glyph and the note's text on a dark plate,
// 26 high and at most 240 of text wide. The note's host makes it a button.
Item {
    id: face
    property string note
    // The plate's corners, which the note's panel is cut to without a compositor.
    readonly property real radius: 5

    // Whole points, as the overlay sizes the note's panel.
    implicitWidth: Math.min(Math.ceil(label.implicitWidth), 240) + 34
    implicitHeight: 26
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: face.radius
        color: Qt.rgba(0, 0, 0, 0.72)
        border.color: Qt.rgba(1, 1, 1, 0.45)
        border.width: 1.25
    }
    // The face fitted into its 13 pt square: the mark draws at its own point size in place, so
    // it is sized to make its design box 13 tall and set with that box in the square.
    Item {
        id: glyph
        x: 7
        width: 13
        height: 13
        anchors.verticalCenter: parent.verticalCenter

        ProductMark {
            objectName: "inSituNoteGlyph"
            x: (glyph.width - markWidth) / 2
            y: glyph.height - markBaseline
            // 13 / 0.785: the point size whose design box is 13 tall.
            pointSize: glyph.height / 0.785
            kind: ProductMark.Face
            color: "white"
        }
    }
    Text {
        id: label
        x: glyph.x + glyph.width + 6
        width: Math.min(implicitWidth, 240)
        anchors.verticalCenter: parent.verticalCenter
        text: face.note
        textFormat: Text.PlainText
        color: "white"
        elide: Text.ElideRight
        maximumLineCount: 1
        // The theme's face, which the overlay measures the note in to size its panel.
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
