import QtQuick
import QtQuick.Controls
import Torvane.InSitu
import Torvane.Kit
import Torvane.Messages
import Torvane.Onboarding
import Torvane.Onboarding.Anchors

// The pretend document: a mock word-processor window in which the product's face types a note,
// a colleague's comment arrives in a column beside the page, and the user drags across the
// comment to select it. Everything it shows comes from the note; it writes back the geometry it
// measures (the lines' frames, the comment's top, the question's top) and turns the drag and the
// continue button into calls on the note. Only the title bar follows the desktop's look.
Item {
    id: root

    required property TourNote note

    // Seconds on the note's clock, stepped every 0.05 s while typing (the caret's blink).
    property real typingClock: 0

    width: note.size.width
    height: note.size.height

    Accessible.role: Accessible.Document
    Accessible.name: "Pretend Doc - Schmoogle Docs"

    // The walkthrough points at the whole document.
    FirstSuggestionAnchor {
        target: FirstSuggestionTargets.tourNote()
    }

    Timer {
        interval: 50
        repeat: true
        running: root.note.isTyping && root.visible
        triggeredOnStart: true
        onTriggered: root.typingClock = root.note.clockNow()
    }

    Item {
        id: doc
        objectName: "doc"
        width: root.width
        height: root.height
        transformOrigin: Item.Center
        scale: root.note.opened ? 1 : 0.3
        opacity: root.note.opened ? 1 : 0
        // While it scales in, the document is drawn once into a picture that each frame scales,
        // not drawn again at every scale: the software renderer redraws the whole scaled
        // document, text and all, at each step of the animation.
        layer.enabled: scaleIn.running
        layer.smooth: true
        Behavior on scale {
            NumberAnimation {
                id: scaleIn
                duration: 500
                easing.type: Easing.OutBack
                easing.overshoot: 0.6
            }
        }
        Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }

        Rectangle {
            id: canvas
            anchors.fill: parent
            radius: 12
            color: DocsLook.canvas
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.15)
            clip: true

            Rectangle {
                id: page
                x: root.note.pageX
                y: 48
                width: root.note.pageWidth
                height: root.height
                color: DocsLook.page
                border.width: 0.5
                border.color: DocsLook.pageEdge
                Behavior on x {
                    NumberAnimation { duration: 500; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
                }
            }

            // The title bar: the only part that follows the desktop's light or dark look.
            Rectangle {
                id: titleBar
                width: parent.width
                height: 30
                color: Theme.background
                Row {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Repeater {
                        model: DocsLook.lights
                        delegate: Rectangle {
                            required property color modelData
                            width: 12
                            height: 12
                            radius: 6
                            color: modelData
                        }
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: "Pretend Doc - Schmoogle Docs"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.secondary
                    Accessible.ignored: true
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.separator
                }
            }

            // Where the comment will appear, before it has arrived: its size, unseen.
            CommentCard {
                id: commentPlace
                visible: root.note.commentsOpen
                opacity: 0
                x: root.note.commentX
                y: root.note.commentTop
                note: root.note
                Accessible.ignored: true
                // Where the walkthrough points at the comment, even before it has arrived.
                FirstSuggestionAnchor {
                    target: FirstSuggestionTargets.tourComment()
                }
            }

            CommentCard {
                id: comment
                note: root.note
                measures: true
                x: root.note.commentX + (root.note.commentIn ? 0 : 24)
                y: root.note.commentTop
                visible: opacity > 0
                opacity: root.note.commentIn ? 1 : 0
                Behavior on x {
                    NumberAnimation { duration: 500; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
                }
                Behavior on opacity { NumberAnimation { duration: 350 } }
                root: root
            }

            // The user's selection of the question.
            Rectangle {
                visible: root.note.hasSelection
                color: DocsLook.selection
                x: visible ? root.note.stops[root.note.selectionLower] : 0
                y: root.note.targetTop
                width: visible ? root.note.stops[root.note.selectionUpper]
                                 - root.note.stops[root.note.selectionLower] : 0
                height: 19
            }

            // The guide's lower layer: the highlight that grows behind its sweeping I-beam.
            Rectangle {
                visible: guideFrames.running && !guide.empty
                color: Theme.lightAccent
                opacity: 0.35 * guide.highlightOpacity
                x: guide.highlightX
                y: guide.highlightY
                width: guide.highlightWidth
                height: 19
            }

            // The typed lines.
            Column {
                id: lines
                x: root.note.origin.x
                y: root.note.origin.y
                spacing: 0
                Behavior on x {
                    NumberAnimation { duration: 500; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
                }
                Repeater {
                    model: root.note.lineCount
                    delegate: Item {
                        id: row
                        required property int index
                        width: root.note.textWidth
                        height: Math.max(index === 0 ? 32 : 19, line.implicitHeight)
                        SelectableText {
                            id: line
                            width: parent.width
                            isSelectable: false
                            labelColor: DocsLook.text
                            styled: (root.note.typed, root.note.isTyping,
                                     root.note.shownLine(row.index,
                                         root.note.caretShows(row.index, root.typingClock)))
                            // Read without the caret.
                            Accessible.name: text.endsWith("|") ? text.slice(0, -1) : text
                        }
                        function measure() {
                            const p = row.mapToItem(root, 0, 0)
                            root.note.setLineFrame(row.index, Qt.rect(p.x, p.y, row.width, row.height))
                        }
                        onYChanged: measure()
                        onHeightChanged: measure()
                        onWidthChanged: measure()
                        Connections {
                            target: lines
                            function onXChanged() { row.measure() }
                            function onYChanged() { row.measure() }
                        }
                        Component.onCompleted: measure()
                    }
                }
            }

            // The continue button, below the last example request.
            AbstractButton {
                id: gotIt
                objectName: "gotIt"
                visible: opacity > 0
                enabled: root.note.awaitsContinue && root.note.hasHalfwayFrame
                opacity: enabled ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
                x: root.note.pageX + 56
                y: root.note.halfwayBottom + 18
                height: 30
                padding: 0
                leftPadding: 14
                rightPadding: 14
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Got it"
                Accessible.onPressAction: if (enabled) root.note.pressContinue()
                onClicked: root.note.pressContinue()
                background: Rectangle {
                    radius: height / 2
                    color: Theme.lightAccent
                }
                contentItem: Row {
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Got it"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        Accessible.ignored: true
                    }
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        color: "white"
                        pointSize: 11
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }

            // The drag area over the question, while it may be selected.
            MouseArea {
                id: dragArea
                objectName: "dragArea"
                enabled: root.note.selectable
                visible: enabled
                x: root.note.commentX
                y: root.note.targetTop - 8
                width: 280
                height: 35
                cursorShape: Qt.IBeamCursor
                preventStealing: true
                property real startX: 0
                onPressed: (mouse) => {
                    startX = x + mouse.x
                    root.note.drag(startX, startX)
                }
                onPositionChanged: (mouse) => root.note.drag(startX, x + mouse.x)
                onReleased: root.note.letGo()
                onCanceled: root.note.letGo()
            }

            // The ring that calls the pointer to the offered hand-off button.
            Item {
                id: pulse
                anchors.fill: parent
                property real k: 1
                property bool waits: false
                visible: waits && k < 1
                FrameAnimation {
                    running: root.note.hasSelection && root.visible
                    onTriggered: {
                        pulse.waits = root.note.handOffAwaitsPointer()
                        pulse.k = ((Date.now() / 1000) % 1.4) / 0.9
                    }
                    onRunningChanged: if (!running) pulse.waits = false
                }
                Rectangle {
                    readonly property real d: 30 + 22 * Math.min(pulse.k, 1)
                    width: d
                    height: d
                    radius: d / 2
                    x: root.note.face.x - d / 2
                    y: root.note.face.y - d / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.lightAccent
                    opacity: pulse.k < 1 ? (1 - pulse.k) * 0.9 : 0
                }
            }

            // The guide's upper layer: the hand-off button drawn still, its click ring and drawn
            // pointer.
            NoteGuide {
                id: guide
                objectName: "guide"
                top: root.note.targetTop
                stops: root.note.stops
            }
            FrameAnimation {
                id: guideFrames
                objectName: "guideFrames"
                running: root.visible && root.note.selectable && !root.note.hasSelection
                         && !root.note.touched && root.note.selectableSince >= 0
                onTriggered: guide.t = root.note.clockNow() - root.note.selectableSince
            }
            Item {
                anchors.fill: parent
                visible: guideFrames.running && !guide.empty
                InSituHandOffButton {
                    objectName: "guideButton"
                    still: true
                    visible: guide.button
                    // Its frame's centre; the face sits 12 points below it, on the question's line.
                    x: guide.buttonCentre.x - width / 2
                    y: guide.buttonCentre.y - height / 2
                    scale: guide.buttonScale
                    opacity: guide.buttonOpacity
                }
                Rectangle {
                    visible: guide.ring
                    width: guide.ringDiameter
                    height: guide.ringDiameter
                    radius: width / 2
                    x: guide.ringCentre.x - width / 2
                    y: guide.ringCentre.y - height / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.lightAccent
                    opacity: guide.ringOpacity
                }
                GhostCursor {
                    visible: guide.pointer !== "none"
                    cursor: guide.pointer === "iBeam" ? "iBeam" : "arrow"
                    at: guide.pointerAt
                    pressed: guide.pressed
                    opacity: guide.pointerOpacity
                }
            }
        }
    }

    // The product's face: it opens the document, then rides beside the line being typed.
    TorvaneCursor {
        id: face
        objectName: "face"
        visible: opacity > 0
        opacity: root.note.faceShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
        width: 28
        height: 32
        // The click point (14, 18) lies on the face's point.
        x: root.note.facePoint.x - 14
        y: root.note.facePoint.y - 18
        Behavior on x { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
        hop: root.note.facePressed ? 1 : 0
        Behavior on hop { NumberAnimation { duration: 150; easing.type: Easing.OutBack } }
        transform: Rotation {
            origin.x: 14
            origin.y: 18
            angle: root.note.faceLean * 180 / Math.PI
            Behavior on angle {
                NumberAnimation { duration: 300; easing.type: Easing.OutBack; easing.overshoot: 2 }
            }
        }
        Accessible.ignored: true
    }
}
