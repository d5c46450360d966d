import QtQuick
import Torvane.Settings
import Torvane.Settings.Sections

// The synced-folder sections as the Access tab shows them, on the session's synced-folders
// model. Folders and files dropped anywhere on the tab go to the model, so the drop target is
// laid over the tab's whole view once the sections stand in it.
SyncedFolderSections {
    id: root
    property QtObject session
    property SettingsHub hub
    property Item drop: null
    model: session.syncedFolders
    highlight: hub ? hub.highlight : ""

    Component.onCompleted: Qt.callLater(attachDrop)
    Component.onDestruction: if (drop) drop.destroy()

    // The page's view: the nearest enclosing Flickable (its visible area, not its content).
    function attachDrop() {
        var view = root.parent
        while (view && !(view instanceof Flickable))
            view = view.parent
        if (view && !root.drop)
            root.drop = dropTarget.createObject(view, {"model": root.model})
    }

    Component {
        id: dropTarget
        SyncedFolderDrop {
            anchors.fill: parent
            z: 1
        }
    }
}
