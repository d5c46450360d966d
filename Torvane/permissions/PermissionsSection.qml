import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions

// Accessibility and Screen Recording, each "Granted" or with "Enable", the
// model's error above them and the footer below. It
// refreshes the model when it comes on screen and each time the app becomes active.
SettingsSection {
    id: root
    objectName: "permissionsSection"
    required property PermissionsModel model
    // Set while the settings search points at the permissions.
    property bool highlighted: false
    footer: root.model.footer
    headerHighlighted: highlighted

    Component.onCompleted: root.model.refresh()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                root.model.refresh()
        }
    }

    InlineError {
        objectName: "permissionsError"
        Layout.fillWidth: true
        visible: text !== ""
        text: root.model.errorMessage
        symbol: "exclamationmark.triangle"
        fileID: "Permissions/PermissionsSection.qml"
        line: 28
    }
    // The rows are fixed; each reads its answer afresh, so that a change of one never rebuilds
    // the rows under the layout. "Enable" reports as "PermissionsView.enable".
    Repeater {
        model: root.model.rows.length
        delegate: PermissionRow {
            id: permissionRow
            required property int index
            readonly property var modelData: root.model.rows[index]
            objectName: "permissionRow_" + modelData.title
            title: modelData.title
            description: modelData.description
            isGranted: modelData.granted
            permissions: root.model
            press: function() { root.model.enable(permissionRow.modelData.title) }
        }
    }
}
