import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat

// The recorded steps of a turn beside a thin rail: narration as selectable text, steps one line
// each. It shows whole up to 210 points (times the zoom) and scrolls beyond, fading its top while
// scrolled away from it.
Item {
    id: root

    property var steps: []
    property real zoom: 1
    readonly property real cap: 210 * zoom
    readonly property real textInset: 4 + 4 + 16 * zoom + 4
    readonly property bool scrolled: flick.contentY > 0

    implicitHeight: Math.min(content.implicitHeight, cap)
    Accessible.role: Accessible.List
    Accessible.name: "Steps"

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: content.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: content
            width: flick.width - 8
            spacing: 6

            Repeater {
                model: root.steps
                delegate: Loader {
                    required property var modelData
                    width: content.width
                    sourceComponent: modelData.isCommentary ? narration : action
                    Component {
                        id: narration
                        TextEdit {
                            objectName: "stepNarration"
                            text: modelData.text
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            leftPadding: root.textInset
                            color: Theme.secondary
                            selectionColor: Theme.accent
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body * root.zoom
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Component {
                        id: action
                        ChatStepRow {
                            step: modelData
                            zoom: root.zoom
                            textWidth: content.width - root.textInset - 60
                        }
                    }
                }
            }
        }
    }
    // The top fades while the list is scrolled away from it.
    Rectangle {
        objectName: "topFade"
        visible: root.scrolled
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 12
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.background }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        objectName: "rail"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        radius: 2
        color: Theme.separator
        Accessible.ignored: true
    }
}
