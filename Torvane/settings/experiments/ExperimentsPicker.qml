import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// A pop-up picker: a button that shows the choice ({value, label}) of `value` and lists every
// choice below it; `picked` tells the user's choice. Named by `name` on the bus, its value the
// shown label.
Button {
    id: picker
    property string name
    property var choices: []
    property string value
    readonly property string shownLabel: {
        const c = choices.find(r => r.value === value)
        return c ? c.label : ""
    }
    signal picked(string value)

    text: shownLabel
    ControlRole.role: Accessible.ComboBox
    Accessible.name: name
    Accessible.description: shownLabel
    Accessible.onPressAction: menu.open()
    onClicked: menu.open()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    leftPadding: 10
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        implicitHeight: 24
        radius: Theme.radiusField
        color: picker.down ? Theme.control : Theme.controlBackground
        border.width: 0.5
        border.color: Theme.separator
    }
    contentItem: RowLayout {
        spacing: 6
        Text {
            text: picker.text
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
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
        y: picker.height
        width: Math.max(picker.width, 160)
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
                model: picker.choices
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "choice_" + modelData.value
                    width: menu.availableWidth
                    text: modelData.label
                    contentItem: ControlText {}
                    highlighted: modelData.value === picker.value
                    ControlRole.role: Accessible.MenuItem
                    Accessible.name: modelData.label
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        menu.close()
                        if (modelData.value !== picker.value)
                            picker.picked(modelData.value)
                    }
                }
            }
        }
    }
}
