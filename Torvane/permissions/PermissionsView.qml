import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Permissions

// The permissions on their own, under a short explanation: what the recording sheet shows.
ColumnLayout {
    id: root
    objectName: "permissionsView"
    required property PermissionsModel model
    spacing: 12

    SettingsSection {
        Label {
            Layout.fillWidth: true
            text: root.model.explanation
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            opacity: 0.7
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    PermissionsSection {
        model: root.model
    }
}
