import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Messages

// One of the feedback form's choices: its label, then a drop-down of rows ({label, value}) that
// shows `value` and tells `picked` when the user picks another.
RowLayout {
    id: picker

    property string label
    property var rows: []
    property string value

    signal picked(string value)

    spacing: 8

    Label {
        text: picker.label
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    ComboBox {
        id: box
        Layout.fillWidth: true
        model: picker.rows
        textRole: "label"
        valueRole: "value"
        currentIndex: Math.max(0, picker.rows.findIndex(r => r.value === picker.value))
        Accessible.name: picker.label
        Accessible.onPressAction: popup.open()
        onActivated: (index) => picker.picked(picker.rows[index].value)
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: box.width
            text: modelData.label
            highlighted: box.highlightedIndex === index
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.label
            Accessible.onPressAction: {
                box.popup.close()
                picker.picked(modelData.value)
            }
        }
    }
}
