import QtQuick
import Torvane.Kit
import Torvane.Settings.Sections

// Makes the view it covers a drop target for folders and files: while items that read as
// addresses hover over it an accent outline shows, and a drop goes to the synced folders (the
// model keeps only items that exist). Lay it over the whole Access tab.
DropArea {
    id: drop
    required property SyncedFoldersModel model
    readonly property bool isTargeted: containsDrag
    objectName: "syncedFolderDrop"
    keys: ["text/uri-list"]
    onDropped: (event) => {
        drop.model.drop(event.urls)
        event.acceptProposedAction()
    }

    Rectangle {
        objectName: "syncedFolderDropOutline"
        anchors.fill: parent
        anchors.margins: 8
        visible: drop.isTargeted
        radius: 12
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
    }
}
