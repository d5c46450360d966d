import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Permissions

// The "Access" tab of the settings: what this computer lets the app do. The browser, Google
// Workspace and synced-folder sections join it with their models.
ScrollView {
    id: root
    objectName: "accessSettingsView"
    required property PermissionsModel permissions
    // The settings search's anchor to light up ("permissions"), or none.
    property string highlight
    // Sections placed after the permissions by the settings window.
    default property alias sections: column.data
    contentWidth: availableWidth

    ColumnLayout {
        id: column
        width: root.availableWidth
        spacing: 20
        PermissionsSection {
            Layout.margins: 20
            Layout.bottomMargin: 0
            model: root.permissions
            header: "This Computer"
            highlighted: root.highlight === "permissions"
        }
    }
}
