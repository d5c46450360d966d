import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Versions

// The pane's segmented control "Show": the active version or all versions. Its label is not
// drawn; the bus names the group "Show" and each option by its title.
Row {
    id: picker
    required property VersionsPaneModel pane

    objectName: "versionsShowPicker"
    spacing: -1
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Show"

    Repeater {
        model: [{"title": "Active version", "tab": VersionsPaneModel.Active},
                {"title": "All versions", "tab": VersionsPaneModel.All}]
        // Tab buttons, so that the bus gives each option the role of a tab.
        delegate: TabButton {
            id: segment
            required property var modelData
            required property int index
            objectName: "versionsShow" + (index === 0 ? "Active" : "All")
            text: modelData.title
            height: 24
            width: Math.max(implicitWidth, 110)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            padding: 0
            contentItem: ControlText {
                color: segment.checked ? Theme.onAccent : Theme.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: segment.checked ? Theme.accent : Theme.controlBackground
                border.width: segment.visualFocus ? 2 : 1
                border.color: segment.visualFocus ? Theme.accent : Theme.separator
                radius: Theme.radiusSmall
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: picker.pane.tab = modelData.tab
            // Checked by the pane's tab alone, yet the bus hears which option is chosen.
            BoundCheck {
                button: segment
                checked: picker.pane.tab === segment.modelData.tab
            }
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            Accessible.onPressAction: picker.pane.tab = modelData.tab
            Accessible.onToggleAction: picker.pane.tab = modelData.tab
        }
    }
}
