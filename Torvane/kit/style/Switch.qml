import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

// A switch as desktops draw one: a round track, the accent while on, and a round knob that
// slides to the side that is on.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 6
    spacing: 6

    indicator: ControlFrame {
        id: track
        objectName: "switchTrack"
        implicitWidth: 34
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding
                                            : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.control
        border.color: control.checked ? Theme.accent : Theme.controlBorder
        opacity: control.enabled ? 1 : 0.5
        focusShown: control.visualFocus

        Rectangle {
            objectName: "switchKnob"
            readonly property real travel: track.width - width - 6
            x: 3 + Math.max(0, Math.min(1, control.visualPosition)) * travel
            y: (track.height - height) / 2
            width: track.height - 6
            height: width
            radius: width / 2
            color: control.down ? Qt.darker(Theme.onAccent, 1.08) : Theme.onAccent
            border.width: control.checked ? 0 : 1
            border.color: Theme.controlBorder

            Behavior on x {
                enabled: !control.down
                SmoothedAnimation { velocity: 200 }
            }
        }
    }

    contentItem: ControlText {
        color: control.enabled ? Theme.foreground : Theme.tertiary
    }
}
