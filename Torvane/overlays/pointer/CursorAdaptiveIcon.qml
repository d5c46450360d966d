import QtQuick
import QtQuick.Window
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The small label that waits beside the pointer: a dark rounded plate with a symbol and the
// caption in capitals. The plate grows darker over bright or busy backgrounds, following the
// contrast sample of the screen around it (0.7 before any sample); without a compositing
// manager it is solid and its window is cut to it. While a reminder is set it takes turns
// between the caption and "RIGHT-CLICK TO OPEN" with the gesture's glyph, its plate's width
// moving between the two, anchored at the edge nearest the pointer.
Item {
    id: icon

    property string symbolName: "circle"
    property string text: ""
    property bool isRunning: false
    property real fontSize: 13
    // The sampler the plate follows; none: the plate stays at 0.7.
    property CursorBackgroundContrast contrast: null
    // A gesture's name (PointerKind.gesture), or empty for no reminder.
    property string reminder: ""
    property bool startsWithReminder: false
    // On which side of the pointer the icon lies; none: the right.
    property CursorPaneSide side: null
    property OverlayTimers timers: null
    // Set by the panel: whether a compositing manager lets the plate be translucent.
    property bool translucent: true
    // Whether the icon names its window; off where it is drawn inside another view's window.
    property bool namesWindow: true
    // The pointer overlay's own icon marks its plate for the walkthrough; a drawn copy does not.
    property bool marksHint: false

    readonly property string caption: text.toUpperCase()
    readonly property size captionPlate: CursorIconMetrics.plateSize(caption, fontSize)
    readonly property size reminderPlate: CursorIconMetrics.reminderPlateSize(fontSize)
    readonly property bool hasReminder: reminder !== ""
    readonly property real frameWidth: hasReminder ? Math.max(captionPlate.width, reminderPlate.width)
                                                   : captionPlate.width
    readonly property real plateHeight: captionPlate.height
    readonly property bool isLeft: side !== null && side.isLeft

    readonly property int turns: turnTaking.turns
    readonly property bool isBetweenTurns: turnTaking.isBetweenTurns
    readonly property int shownTurn: isBetweenTurns ? turns - 1 : turns
    readonly property bool showsReminder: hasReminder && reminds(shownTurn)
    readonly property real plateOpacity: contrast ? contrast.plateOpacity : 0.7
    // Where the plate lies in the icon, for the window's shape.
    readonly property rect plateRect: Qt.rect(plate.x, 0, plate.width, plateHeight)
    readonly property real plateRadius: 5

    function reminds(turn) {
        return (Math.abs(turn) % 2 === 1) !== startsWithReminder
    }

    implicitWidth: frameWidth
    implicitHeight: plateHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: showsReminder ? CursorIconMetrics.reminderText() : caption

    // The window is named by the caption, for the accessibility bus.
    Binding {
        target: icon.Window.window
        property: "title"
        value: icon.caption
        when: icon.namesWindow && icon.Window.window !== null
    }

    CursorIconTurns {
        id: turnTaking
        reminder: icon.reminder
        active: icon.visible
        timers: icon.timers
    }

    Rectangle {
        id: plate
        objectName: "plate"
        readonly property real targetWidth: !icon.hasReminder
                                            ? icon.captionPlate.width
                                            : icon.reminds(icon.turns) ? icon.reminderPlate.width
                                                                       : icon.captionPlate.width
        // The opacity it follows, eased over 0.2 s.
        property real shade: icon.plateOpacity
        Behavior on shade {
            NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
        }

        width: targetWidth
        height: icon.plateHeight
        x: icon.hasReminder && icon.isLeft ? icon.frameWidth - width : 0
        radius: icon.plateRadius
        color: Qt.rgba(0, 0, 0, icon.translucent ? shade : 1)
        clip: icon.hasReminder

        FirstSuggestionAnchor {
            target: icon.marksHint ? FirstSuggestionTargets.cursorHint() : undefined
        }

        Behavior on width {
            enabled: icon.hasReminder
            NumberAnimation {
                duration: 600
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.37, 0, 0.63, 1, 1, 1]
            }
        }

        Item {
            id: rows
            x: 7
            width: plate.width - 14
            height: parent.height
            clip: icon.hasReminder
            opacity: icon.isBetweenTurns ? 0 : 1
            Behavior on opacity {
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.37, 0, 0.63, 1, 1, 1]
                }
            }

            Row {
                id: captionRow
                objectName: "captionRow"
                spacing: 6
                height: parent.height
                visible: !icon.showsReminder
                Item {
                    width: 14
                    height: parent.height
                    SymbolImage {
                        anchors.centerIn: parent
                        visible: !icon.isRunning
                        name: icon.symbolName
                        color: "white"
                        pointSize: 12
                    }
                    // A run under way: the pulsing circle in place of the symbol, made by its
                    // file the first time a run shows and kept (a label that never runs, as
                    // the sign-in tour's, makes none).
                    Loader {
                        id: runningCircle
                        anchors.centerIn: parent
                        visible: icon.isRunning
                        active: false
                        readonly property bool needed: icon.isRunning
                        onNeededChanged: if (needed) active = true
                        Component.onCompleted: if (needed) active = true
                        source: "RunningCircle.qml"
                        onLoaded: {
                            item.objectName = "runningCircle"
                            item.color = "white"
                            item.pointSize = 12
                        }
                    }
                }
                Text {
                    objectName: "caption"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, icon.captionPlate.width - 34)
                    text: icon.caption
                    textFormat: Text.PlainText
                    font: CursorIconMetrics.captionFont(icon.fontSize)
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            Row {
                id: reminderRow
                objectName: "reminderRow"
                spacing: 6
                height: parent.height
                // Made the first time a reminder is set (a label without one, as the sign-in
                // tour's, makes none), then kept while hidden, so that the glyph keeps
                // following the pointer device.
                opacity: icon.showsReminder ? 1 : 0
                visible: icon.hasReminder
                property bool made: false
                readonly property bool needed: icon.hasReminder
                onNeededChanged: if (needed) made = true
                Component.onCompleted: if (needed) made = true
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    active: reminderRow.made
                    sourceComponent: RightClickGlyph {
                        gesture: icon.hasReminder ? icon.reminder : "rightClick"
                    }
                }
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    active: reminderRow.made
                    sourceComponent: Text {
                        objectName: "reminderText"
                        text: CursorIconMetrics.reminderText()
                        textFormat: Text.PlainText
                        font: CursorIconMetrics.captionFont(icon.fontSize)
                        color: "white"
                        maximumLineCount: 1
                    }
                }
            }
        }
    }
}
