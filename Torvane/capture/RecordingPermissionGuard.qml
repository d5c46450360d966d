import QtQuick
import Torvane.Capture
import Torvane.Permissions

// Placed once in the Home window's root: pauses a recording recorder and presents the
// permissions sheet whenever a capture permission is missing, and re-reads the permissions each
// time the app becomes active.
Item {
    id: root
    required property RecordingModel model
    required property PermissionsModel permissions
    readonly property PermissionGuardState state: guardState

    PermissionGuardState {
        id: guardState
        model: root.model
        permissions: root.permissions
    }

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                guardState.appActivated()
        }
    }

    // Made when the permissions are first asked for again.
    RecordingPermissionsSheetSlot {
        presenter: guardState
    }
}
