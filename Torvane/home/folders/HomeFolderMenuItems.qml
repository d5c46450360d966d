import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home.Folders

// The items of a menu that files one chat: its folders in order with their colours, "Other" and
// "New Folder…", the chat's place checked. It has no look of its own: placed inside a `Menu`
// (`menu`), it fills that menu from `startIndex` on and keeps its items in step with the folder
// model. Choosing an item files the chat whatever its mark; with `flashes` the chat's Home row
// lights up for a moment after each filing.
Instantiator {
    id: items

    required property Menu menu
    // The folder model.
    property QtObject organization: null
    property string chatID
    property bool flashes: false
    // Where the items start among the host menu's own.
    property int startIndex: 0
    readonly property HomeFolderMenuItemsState itemsState: HomeFolderMenuItemsState {
        id: shown
        organization: items.organization
        chatID: items.chatID
        flashes: items.flashes
    }

    // The items after the folders: a divider while there are folders, "Other", a divider and
    // "New Folder…". They are the host menu's once this component is complete.
    readonly property MenuSeparator foldersDivider: MenuSeparator {
        visible: shown.dividesFolders
        height: visible ? implicitHeight : 0
    }
    readonly property MenuItem otherItem: MenuItem {
        objectName: "folderMenuOther"
        text: "Other"
        checkable: true
        checked: shown.otherChecked
        enabled: shown.itemsEnabled
        icon.source: shown.otherIcon
        icon.color: Theme.foreground
        onTriggered: {
            shown.choose("")
            checked = Qt.binding(() => shown.otherChecked)
        }
    }
    readonly property MenuSeparator newFolderDivider: MenuSeparator {}
    readonly property MenuItem newFolderItem: MenuItem {
        objectName: "folderMenuNewFolder"
        text: "New Folder\u2026"
        enabled: shown.itemsEnabled
        onTriggered: shown.newFolder()
    }

    // Qt Quick Controls 6.4 lays out items added to or taken from a closed menu at their old
    // places; the host menu lays them out anew each time it opens.
    readonly property Connections layout: Connections {
        target: items.menu
        function onAboutToShow() {
            items.menu.contentItem.forceLayout()
        }
    }

    model: shown.folderEntries
    delegate: Component {
        MenuItem {
            required property var modelData
            objectName: "folderMenuFolder-" + modelData.folderID
            text: modelData.text
            contentItem: ControlText {}
            checkable: true
            checked: modelData.checked
            enabled: modelData.enabled
            icon.source: items.organization
                         ? HomeFolderImages.folderImage(items.organization.folderPaletteName,
                                                        modelData.colorIndex, Theme.isDark,
                                                        Theme.accent)
                         : ""
            icon.color: "transparent"
            onTriggered: {
                // The filing makes the items anew, this one too: the menu closes first, and the
                // chat is filed once this item has finished with its click.
                const folderID = modelData.folderID
                checked = Qt.binding(() => modelData.checked)
                items.menu.dismiss()
                Qt.callLater(shown.choose, folderID)
            }
        }
    }
    onObjectAdded: (index, object) => menu.insertItem(startIndex + index, object)
    onObjectRemoved: (index, object) => menu.removeItem(object)
    Component.onCompleted: {
        const after = startIndex + count
        menu.insertItem(after, foldersDivider)
        menu.insertItem(after + 1, otherItem)
        menu.insertItem(after + 2, newFolderDivider)
        menu.insertItem(after + 3, newFolderItem)
    }
}
