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

    // The sheet is loaded, by its address, when the permissions are first asked for again: the
    // Home that holds the guard needs none of the permission views until then.
    Loader {
        id: sheetSlot
        function make() {
            if (!item) {
                setSource(Qt.resolvedUrl("RecordingPermissionsSheet.qml"),
                          {"presenter": guardState})
            }
        }
        Component.onCompleted: if (guardState.showsPermissions) make()
        Connections {
            target: guardState
            function onShowsPermissionsChanged() {
                if (guardState.showsPermissions)
                    sheetSlot.make()
            }
        }
    }
}
