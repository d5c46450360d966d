import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Home

// The hover icons at the end of a log card's title line: "More actions" with the card's menu,
// then the thread, save and suggestion icons the log gives for the item, 12 apart. Every action
// goes back to the log, which reports it and runs it.
Row {
    id: row

    required property HomeLog log
    required property string itemId
    property real zoom: 1
    // A deletion chosen in the menu, for the card to confirm.
    signal deleteRequested()

    spacing: 12
    // Asked again when the items or suggestions change, and after each action here.
    property int asked: 0
    readonly property var icons: log.revision + asked >= 0 ? log.icons(itemId) : []
    property var menuItems: []
    // Whether the card's suggestion can run depends on its access: looked up when the card
    // shows and whenever the log changes, until it is known.
    Component.onCompleted: log.prepareAccess(itemId)
    onItemIdChanged: log.prepareAccess(itemId)
    Connections {
        target: row.log
        function onRevisionChanged() { row.log.prepareAccess(row.itemId) }
    }

    Repeater {
        model: row.icons
        delegate: HomeLogActionIcon {
            required property var modelData
            objectName: "homeLogIcon-" + (modelData.action !== "" ? modelData.action : "more")
            symbol: modelData.symbol
            isOn: modelData.isOn
            tooltip: modelData.tooltip
            text: modelData.accessibleName
            enabled: modelData.enabled
            zoom: row.zoom
            onClicked: {
                if (modelData.action === "") {
                    row.menuItems = row.log.menu(row.itemId)
                    menu.active = true
                    menu.item.popup(this, 0, height)
                } else {
                    // An action that takes the card away (archive, dismiss) rebuilds this
                    // delegate while it runs, and with it goes the id's scope: keep the row.
                    const icons = row
                    icons.log.perform(icons.itemId, modelData.action)
                    icons.asked += 1
                }
            }
        }
    }

    // The card's menu is made when it is first opened, not with every card.
    Loader {
        id: menu
        active: false
        // No place in the row: the menu shows at the icon that opened it.
        visible: false
        // Named by its file, the menu's type is read when it is first opened too.
        source: "HomeActionMenu.qml"
        onLoaded: {
            item.objectName = "homeLogMenu"
            item.entries = Qt.binding(() => row.menuItems)
        }
        Connections {
            target: menu.item
            function onChosen(action) {
                const icons = row
                if (action === "delete_thread")
                    icons.deleteRequested()
                else
                    icons.log.perform(icons.itemId, action)
                icons.asked += 1
            }
        }
    }
}
