import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// One of the feedback form's choices: its label, then a drop-down button that shows the row
// ({label, value}) of `value` and lists every row below it; `picked` tells the user's choice.
// (A button and a list of rows rather than Qt's combo box or menu, whose indicator images
// Qt Quick Controls 6.4 can leave unfreed.)
RowLayout {
    id: picker

    property string label
    property var rows: []
    property string value
    readonly property string shownLabel: {
        const row = rows.find(r => r.value === value)
        return row ? row.label : ""
    }

    signal picked(string value)

    spacing: 8

    Label {
        text: picker.label
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    Button {
        id: button
        objectName: "pickerButton"
        Layout.fillWidth: true
        text: picker.shownLabel
        ControlRole.role: Accessible.ComboBox
        Accessible.name: picker.label
        Accessible.description: picker.shownLabel
        Accessible.onPressAction: menu.open()
        onClicked: menu.open()
        contentItem: RowLayout {
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: button.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.foreground
                font: button.font
                Accessible.ignored: true
            }
            SymbolImage {
                name: "chevron.down"
                pointSize: Theme.caption
                color: Theme.secondary
                Accessible.ignored: true
            }
        }
        Popup {
            id: menu
            objectName: "pickerMenu"
            y: button.height
            width: button.width
            padding: 4
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            background: Rectangle {
                color: Theme.controlBackground
                radius: Theme.radiusField
                border.width: 0.5
                border.color: Theme.separator
            }
            contentItem: Column {
                Repeater {
                    model: picker.rows
                    delegate: ItemDelegate {
                        required property var modelData
                        width: menu.availableWidth
                        text: modelData.label
                        contentItem: ControlText {}
                        highlighted: modelData.value === picker.value
                        ControlRole.role: Accessible.MenuItem
                        Accessible.name: modelData.label
                        Accessible.onPressAction: clicked()
                        onClicked: {
                            menu.close()
                            picker.picked(modelData.value)
                        }
                    }
                }
            }
        }
    }
}
