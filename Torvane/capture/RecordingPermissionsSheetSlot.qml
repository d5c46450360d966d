import QtQuick
import Torvane.Capture

// Where a view's permissions sheet shows: the sheet is loaded, by its address, when its
// presenter first asks for the permissions, so that a Home that holds the view needs none of the
// permission views (nor their types) until then.
Loader {
    id: slot
    required property RecordingSheetPresenter presenter

    function make() {
        if (!item) {
            setSource(Qt.resolvedUrl("RecordingPermissionsSheet.qml"), {"presenter": presenter})
        }
    }
    Component.onCompleted: if (presenter.showsPermissions) make()
    Connections {
        target: slot.presenter
        function onShowsPermissionsChanged() {
            if (slot.presenter.showsPermissions)
                slot.make()
        }
    }
}
