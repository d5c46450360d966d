import QtQuick
import Torvane.Shell
import Torvane.Kit

// The animated product mark: the word loses its letters down to the first one and "e", which
// rises and turns into two dots. Hovering plays it backwards.
Item {
    id: root
    // Absent (0): from the offered width, at most 40.
    property real pointSize: 0
    property bool reduceMotion: MotionPreference.reduceMotion
    readonly property alias sequence: seq
    readonly property real size: seq.pointSizeFor(width, pointSize)
    readonly property real cell: metrics.advanceWidth("m")
    readonly property int count: seq.count

    // One element for screen readers: the product mark, named.
    Accessible.role: Accessible.Graphic
    Accessible.name: "Torvane"

    IntroSequence {
        id: seq
        hovered: hover.hovered
        reduceMotion: root.reduceMotion
        running: root.visible
    }

    FontMetrics {
        id: metrics
        font: mark.font
    }

    Item {
        id: box
        anchors.centerIn: parent
        width: root.cell * 7
        height: root.size * 2
        HoverHandler { id: hover }

        Text {
            id: mark
            anchors.centerIn: parent
            visible: root.reduceMotion
            text: "ẗ"
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: root.size
            font.weight: Font.DemiBold
            color: Theme.foreground
            Accessible.ignored: true
        }

        Text {
            anchors.centerIn: parent
            visible: !root.reduceMotion && seq.frameIndex < root.count - 1
            text: seq.word
            textFormat: Text.PlainText
            font: mark.font
            color: Theme.foreground
            Accessible.ignored: true
        }

        Row {
            anchors.centerIn: parent
            visible: !root.reduceMotion && seq.frameIndex >= root.count - 1
            Text {
                width: root.cell
                text: seq.word.charAt(0)
                textFormat: Text.PlainText
                font: mark.font
                color: Theme.foreground
                Accessible.ignored: true
                transform: Translate {
                    x: seq.frameIndex >= root.count ? root.cell * 0.5 : 0
                    Behavior on x { NumberAnimation { duration: seq.animationMs; easing.type: Easing.InOutQuad } }
                }
            }
            Item {
                width: root.cell
                height: root.size
                transform: Translate {
                    x: seq.frameIndex >= root.count ? -root.cell * 0.5 : 0
                    y: seq.frameIndex === root.count ? -0.667 * root.size
                       : seq.frameIndex > root.count ? -0.375 * root.size : 0
                    Behavior on x { NumberAnimation { duration: seq.animationMs; easing.type: Easing.InOutQuad } }
                    Behavior on y { NumberAnimation { duration: seq.animationMs; easing.type: Easing.InOutQuad } }
                }
                Text {
                    anchors.centerIn: parent
                    text: "e"
                    textFormat: Text.PlainText
                    font: mark.font
                    color: Theme.foreground
                    scale: seq.frameIndex > root.count ? 0.2 : 1
                    opacity: seq.frameIndex > root.count ? 0 : 1
                    Accessible.ignored: true
                    Behavior on scale { NumberAnimation { duration: seq.animationMs; easing.type: Easing.InOutQuad } }
                    Behavior on opacity { NumberAnimation { duration: seq.animationMs; easing.type: Easing.InOutQuad } }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: root.size * 0.12
                    opacity: seq.frameIndex > root.count ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: seq.animationMs; easing.type: Easing.InOutQuad } }
                    Repeater {
                        model: 2
                        Rectangle {
                            width: root.size * 0.12
                            height: width
                            radius: width / 2
                            color: Theme.foreground
                        }
                    }
                }
            }
        }
    }
}
