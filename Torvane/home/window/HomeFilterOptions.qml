import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// The filter popover's content: "Home filters" with "Clear", and a switch per filter with the
// number of items in that filterState. The switches write the Home's filters at once; the list
// changes while the popover is open. Nothing here follows the Home's zoom.
ColumnLayout {
    id: options

    property alias model: filterState.model

    spacing: 14

    HomeFilterOptionsState { id: filterState }

    RowLayout {
        Layout.fillWidth: true
        Text {
            textFormat: Text.PlainText
            text: "Home filters"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "clearFilters"
            flat: true
            text: "Clear"
            font.pixelSize: Theme.caption
            palette.buttonText: Theme.secondary
            Accessible.name: "Clear filters"
            Accessible.onPressAction: clicked()
            onClicked: filterState.clear()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
    // The rows stay put while their titles and switches follow the model.
    Repeater {
        model: 4
        delegate: ColumnLayout {
            id: row
            required property int index
            readonly property var modelData: filterState.rows[index] || ({})
            Layout.fillWidth: true
            spacing: 14
            MenuSeparator {
                visible: row.modelData.dividerBefore
                Layout.fillWidth: true
                padding: 0
            }
            Switch {
                objectName: "filter-" + row.modelData.flag
                Layout.fillWidth: true
                text: row.modelData.title
                contentItem: ControlText {}
                checked: row.modelData.on
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
                Accessible.onPressAction: toggled()
                Accessible.onToggleAction: toggled()
                // The model's value is the truth: a click asks for the change.
                onToggled: filterState.set(row.modelData.flag, !row.modelData.on)
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
