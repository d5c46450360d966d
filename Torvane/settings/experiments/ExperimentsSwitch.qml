import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A switch whose state is its model's: `on` reads the model, `flipped` asks for the other
// value, and the switch then shows the model's value again (also when the model refused). A
// toggle through the bus changes `checked` without `toggled`, so the press and toggle actions
// flip it themselves.
Switch {
    id: control
    property bool on: false
    property string name
    signal flipped(bool on)

    checked: on
    Accessible.name: name
    Accessible.onPressAction: flip(!checked)
    Accessible.onToggleAction: flip(!checked)
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    onToggled: flip(checked)
    function flip(value: bool): void {
        if (!enabled)
            return
        control.flipped(value)
        checked = Qt.binding(function() { return control.on })
    }
}
