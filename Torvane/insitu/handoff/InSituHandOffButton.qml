import QtQuick
import QtQuick.Controls
import Torvane.InSitu
import Torvane.Kit
import Torvane.Overlays

// The hand-off button beside a selection in another app: the round face, which grows into a pill
// with a context field and an arrow that sends. It draws its state and reports presses, Return
// and Escape through it; the watcher decides everything else. The whole is 800 × 136 points,
// with the face's centre at (400, 80). Still, it is a picture of the shown face in the dark look
// (the walkthrough's demonstration): nothing in it takes the pointer or reaches assistive tools.
Item {
    id: root
    objectName: "handOffButton"

    property InSituHandOffState handOff: null
    property CardCollapse collapse: null
    property real zoom: 1
    property bool still: false

    readonly property bool expanded: !still && handOff !== null && handOff.expanded
    readonly property bool shown: still || (handOff !== null && handOff.visible)
    readonly property bool growsLeft: handOff !== null && handOff.growsLeft
    readonly property real pillWidth: expanded ? 328 : 28
    readonly property real lead: expanded ? 18 : 14
    readonly property real faceX: 400
    readonly property real faceY: 80

    width: 800
    height: 136
    enabled: !still
    Accessible.ignored: still

    // The field takes the focus as the pill grows and gives it up as it folds.
    onExpandedChanged: {
        if (expanded) {
            field.editor.forceActiveFocus()
            field.editor.cursorPosition = field.editor.length
        } else {
            field.editor.focus = false
        }
    }
    // Keys typed over read-only text before the window has the keyboard go into the draft: the
    // caret follows them to the end.
    Connections {
        target: root.handOff
        function onDraftChanged() {
            if (!root.Window.active)
                Qt.callLater(function() { field.editor.cursorPosition = field.editor.length })
        }
    }

    CollapsesIntoDot {
        id: pill
        objectName: "handOffPill"
        collapse: root.collapse
        cornerRadius: pillBody.height / 2
        symbol: null
        isActive: true
        zoom: root.zoom
        x: root.growsLeft ? root.faceX + root.lead - root.pillWidth : root.faceX - root.lead
        y: root.faceY - pillBody.height / 2
        scale: root.shown ? 1 : 0.6
        opacity: root.shown ? 1 : 0
        Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 120 } }

        AppSurface {
            id: pillBody
            width: root.pillWidth
            height: root.expanded ? Math.max(28, field.height + 8) : 28
            cornerRadius: height / 2
            color: root.still ? Theme.darkBackground : Theme.background
            border.color: root.still ? Theme.darkSeparator : Theme.separator
            clip: true
            onHeightChanged: if (root.handOff) root.handOff.height = height

            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: root.expanded ? 4 : 0
                layoutDirection: root.growsLeft ? Qt.RightToLeft : Qt.LeftToRight
                width: parent.width - (root.expanded ? 8 : 0)
                spacing: 0

                Item { width: 28; height: 28 }

                OverlayTextEditor {
                    id: field
                    objectName: "handOffField"
                    width: root.expanded ? 260 : 0
                    visible: root.expanded
                    enabled: root.expanded
                    placeholder: "Any more context?"
                    textStyle: "callout"
                    text: root.handOff ? root.handOff.draft : ""
                    onEdited: function(text) { if (root.handOff) root.handOff.draft = text }
                    onReturnPressed: if (root.handOff) root.handOff.send(1)
                    onEscapePressed: if (root.handOff) root.handOff.cancel()
                }

                Item { width: root.expanded ? 2 : 0; height: 28 }

                RoundPart {
                    id: sendButton
                    objectName: "handOffSend"
                    visible: root.expanded
                    part: 1
                    text: "Send to Torvane"
                    SymbolImage {
                        anchors.centerIn: parent
                        name: "arrow.up"
                        pointSize: 15
                        color: Theme.foreground
                        opacity: sendButton.hot ? 1 : 0.72
                    }
                }
            }
        }
    }

    RoundPart {
        id: face
        objectName: "handOffFace"
        part: 0
        text: "Send to Torvane"
        x: root.faceX - 14
        y: root.faceY - 14
        scale: root.shown ? 1 : 0.6
        opacity: root.shown ? 1 : 0
        TorvaneFace {
            anchors.centerIn: parent
            pointSize: 18.2
            color: root.still ? Theme.darkForeground : Theme.foreground
            opacity: face.hot ? 1 : 0.72
        }
    }

    MessageTooltip {
        objectName: "handOffTooltip"
        visible: root.expanded && root.handOff !== null && root.handOff.hovered >= 0
        text: "Send to Torvane"
        x: root.faceX + (root.handOff ? root.handOff.offsetOf(root.handOff.hovered) : 0) - width / 2
        y: root.faceY - 14 - 9.5625 * root.zoom - height
    }

    // The round shell of the face and the arrow: a press sends from that part.
    component RoundPart: AbstractButton {
        id: shell
        property int part: 0
        readonly property bool hot: root.handOff !== null && root.handOff.hovered === part
        width: 28
        height: 28
        padding: 0
        focusPolicy: Qt.NoFocus
        // A hidden control (the arrow of a folded pill) is nothing to press.
        Accessible.ignored: root.still || !shell.visible
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: shell.clicked()
        contentItem: Item {}
        background: Rectangle {
            radius: width / 2
            color: "white"
            opacity: shell.hot ? 0.2 : 0
        }
        onClicked: if (root.handOff) root.handOff.send(part)
    }
}
