import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// A slider row's control: the slider, `sliderWidth` wide, then its value text in a box
// `textWidth` wide with digits of one width. `value` is the model's; a move writes the value
// brought onto the range and its steps through `moved`, at every step of a drag. The text shows
// the model's value, also one outside the range. `held` tells when a press or drag begins and
// ends, so that the steps between are stored without writing the preferences file each time.
RowLayout {
    id: group
    property string name
    property real value
    property real from
    property real to
    property real step
    property string valueText
    property real sliderWidth: 200
    property real textWidth: 60
    signal moved(real value)
    signal held(bool on)

    spacing: Theme.spacing

    Slider {
        id: slider
        Layout.preferredWidth: group.sliderWidth
        from: group.from
        to: group.to
        stepSize: group.step
        snapMode: Slider.SnapAlways
        value: group.value
        onPressedChanged: group.held(pressed)
        Accessible.name: group.name
        Accessible.description: group.valueText
        // A drag, a key or the bus moved it; the slider holding a model's value that lies
        // outside its range at its end writes nothing.
        onValueChanged: {
            const shown = Math.min(Math.max(group.value, group.from), group.to)
            if (Math.abs(value - shown) > 1e-9)
                group.write(value)
        }
        Accessible.onIncreaseAction: group.write(group.value + group.step)
        Accessible.onDecreaseAction: group.write(group.value - group.step)
    }
    Text {
        Layout.preferredWidth: group.textWidth
        horizontalAlignment: Text.AlignRight
        text: group.valueText
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        color: Theme.foreground
        Accessible.ignored: true
    }
    // A value on the range, in whole steps from its lower end.
    function stepped(v: real): real {
        if (!isFinite(v))
            return from
        const steps = step > 0 ? Math.round((Math.min(Math.max(v, from), to) - from) / step) : 0
        return Math.min(Math.max(from + steps * step, from), to)
    }
    function write(v: real): void {
        const next = stepped(v)
        if (Math.abs(next - group.value) > 1e-9)
            group.moved(next)
        slider.value = Qt.binding(function() { return group.value })
    }
}
