import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.InSitu
import Torvane.Settings.Experiments

// The swipe test pad: a sample mark in the always-on style with its note over a 120 pt pad,
// the speed meter bar with the threshold's tick, and the readout. Hover samples go to the pad's
// model; the mark and note fade out for a put-away and back in over the marks' fade-out time.
ColumnLayout {
    id: view
    objectName: "swipePad"
    property real speed: 2000
    property string markStyle: "underline"
    property real fadeOut: 0.25
    readonly property SwipeTestPad pad: state
    spacing: 8

    SwipeTestPad {
        id: state
        speed: view.speed
    }

    Item {
        id: area
        objectName: "swipePadArea"
        Layout.fillWidth: true
        Layout.topMargin: 4
        implicitHeight: 120
        Accessible.role: Accessible.Grouping
        Accessible.name: "Swipe through the mark or its note"

        function lay(): void {
            state.lay(width, height, sample.implicitWidth, sample.implicitHeight)
        }
        onWidthChanged: lay()
        onHeightChanged: lay()
        Component.onCompleted: lay()

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.04)
            border.width: 1
            border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.10)
        }
        Text {
            x: 8
            y: 8
            text: "Swipe through the mark or its note"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            color: Theme.tertiary
            Accessible.ignored: true
        }
        SwipePadMark {
            objectName: "swipePadMark"
            anchors.fill: parent
            style: view.markStyle
            line: state.mark
            dark: Theme.isDark
            opacity: state.gone ? 0 : 1
            Behavior on opacity {
                NumberAnimation {
                    duration: view.fadeOut * 1000
                    easing.type: Easing.OutQuad
                }
            }
        }
        Text {
            id: sample
            x: state.mark.x
            y: state.mark.y
            text: state.words
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.foreground
            onImplicitWidthChanged: area.lay()
            Accessible.ignored: true
        }
        InSituNoteFace {
            objectName: "swipePadNote"
            x: state.note.x
            y: state.note.y
            note: state.noteLabel
            opacity: state.gone ? 0 : 1
            Behavior on opacity {
                NumberAnimation {
                    duration: view.fadeOut * 1000
                    easing.type: Easing.OutQuad
                }
            }
        }
        HoverHandler {
            id: hover
            objectName: "swipePadHover"
            onPointChanged: if (hovered) state.moved(point.position.x, point.position.y)
            onHoveredChanged: if (!hovered) state.stopped()
        }
    }

    Item {
        id: bar
        objectName: "swipePadMeter"
        Layout.fillWidth: true
        implicitHeight: 6
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
        }
        Rectangle {
            objectName: "swipePadFill"
            height: parent.height
            radius: height / 2
            width: state.fill * bar.width
            color: state.reaches ? Theme.green : Theme.accent
            Behavior on width { NumberAnimation { duration: 80 } }
        }
        Rectangle {
            objectName: "swipePadTick"
            x: state.tick * bar.width - 1
            anchors.verticalCenter: parent.verticalCenter
            width: 2
            height: 12
            color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.6)
        }
    }

    Text {
        objectName: "swipePadReading"
        Layout.bottomMargin: 4
        text: state.reading
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        color: state.lastPutAway ? Theme.green : Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
