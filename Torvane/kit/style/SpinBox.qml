import QtQuick
import QtQuick.Templates as T
import Torvane.Kit
import Torvane.Kit.Style

// A number stepper in the theme: the value on the field colour inside the control border, and
// the steps up and down on the trailing side behind a line of the same border; the accent's
// edge while it has the keyboard.
T.SpinBox {
    id: control

    // The width of the steps' column.
    readonly property real stepsWidth: 18

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight,
                             up.implicitIndicatorHeight + down.implicitIndicatorHeight)

    padding: 4
    leftPadding: 6 + (control.mirrored ? stepsWidth : 0)
    rightPadding: 6 + (control.mirrored ? 0 : stepsWidth)

    validator: IntValidator {
        locale: control.locale.name
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        z: 2
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.foreground : Theme.tertiary
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: control.inputMethodHints
    }

    up.indicator: SpinStep {
        control: control
        up: true
        implicitWidth: control.stepsWidth
        width: control.stepsWidth
        y: 1
        height: control.height / 2 - 1
    }
    down.indicator: SpinStep {
        control: control
        up: false
        implicitWidth: control.stepsWidth
        width: control.stepsWidth
        y: control.height / 2
        height: control.height / 2 - 1
    }

    background: Rectangle {
        objectName: "spinBoxFrame"
        implicitWidth: 100
        implicitHeight: 24
        radius: 5
        color: Theme.field
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Theme.accent : Theme.controlBorder
        opacity: control.enabled ? 1 : 0.6

        Rectangle {
            x: control.mirrored ? control.stepsWidth : parent.width - control.stepsWidth - 1
            y: 1
            width: 1
            height: parent.height - 2
            color: Theme.controlBorder
        }
    }
}
