import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

// One step of a number stepper: a chevron up or down in its half of the steps' column, the
// control colour under the pointer and darker while pressed.
Rectangle {
    id: step

    property T.SpinBox control
    property bool up: true
    readonly property var part: up ? control.up : control.down
    // Whether a step this way is left: the value is not at that end.
    readonly property bool open: control.enabled
                                 && (up ? control.value < Math.max(control.from, control.to)
                                        : control.value > Math.min(control.from, control.to))

    x: control.mirrored ? 1 : control.width - width - 1
    implicitHeight: 11
    radius: 4
    color: part.pressed ? Qt.darker(Theme.control, 1.2)
           : part.hovered && open ? Theme.control : "transparent"

    SymbolImage {
        anchors.centerIn: parent
        name: step.up ? "chevron.up" : "chevron.down"
        pointSize: 8
        color: step.open ? Theme.foreground : Theme.tertiary
        Accessible.ignored: true
    }
}
