import QtQuick
import QtQuick.Templates as T
import Torvane.Kit
import Torvane.Kit.Style

// A slider in the theme: a thin groove on the field colour inside the control border, the
// accent up to the value, and a round knob in the control colour with the control border; the
// accent's ring while it has the keyboard.
T.Slider {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)

    padding: 2

    handle: ControlFrame {
        objectName: "sliderKnob"
        x: control.leftPadding + Math.round(control.horizontal
                                            ? control.visualPosition * (control.availableWidth - width)
                                            : (control.availableWidth - width) / 2)
        y: control.topPadding + Math.round(control.horizontal
                                           ? (control.availableHeight - height) / 2
                                           : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 16
        implicitHeight: 16
        radius: width / 2
        color: control.pressed ? Qt.darker(Theme.control, 1.2)
               : control.hovered ? Qt.lighter(Theme.control, 1.12) : Theme.control
        opacity: control.enabled ? 1 : 0.5
        focusShown: control.visualFocus
    }

    background: Rectangle {
        objectName: "sliderGroove"
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        implicitWidth: control.horizontal ? 160 : 6
        implicitHeight: control.horizontal ? 6 : 160
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight
        radius: 3
        color: Theme.field
        border.width: 1
        border.color: Theme.controlBorder
        opacity: control.enabled ? 1 : 0.5
        scale: control.horizontal && control.mirrored ? -1 : 1

        Rectangle {
            y: control.horizontal ? 0 : control.visualPosition * parent.height
            width: control.horizontal ? control.position * parent.width : parent.width
            height: control.horizontal ? parent.height : control.position * parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }
}
