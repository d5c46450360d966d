import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

// The box of a check box and of a checkable menu item: an empty field with the control border
// while unticked, the accent with a check mark (or a dash while partly ticked) once ticked, so
// that the box reads on the dark and the light ground alike.
ControlFrame {
    id: indicator

    property T.AbstractButton control
    readonly property bool ticked: control.checked
                                   || control.checkState !== undefined
                                      && control.checkState !== Qt.Unchecked
    readonly property bool partly: control.checkState !== undefined
                                   && control.checkState === Qt.PartiallyChecked

    implicitWidth: 16
    implicitHeight: 16
    radius: 4
    color: ticked ? (control.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent)
                  : control.down ? Theme.control : Theme.field
    border.color: ticked ? Theme.accent : Theme.controlBorder
    opacity: control.enabled ? 1 : 0.5
    focusShown: control.visualFocus

    SymbolImage {
        anchors.centerIn: parent
        visible: indicator.ticked && !indicator.partly
        name: "checkmark"
        pointSize: 10
        color: Theme.onAccent
    }
    Rectangle {
        anchors.centerIn: parent
        visible: indicator.partly
        width: parent.width - 8
        height: 2
        radius: 1
        color: Theme.onAccent
    }
}
