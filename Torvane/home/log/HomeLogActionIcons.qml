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
    // The "More actions" menu is open.
    readonly property bool menuOpen: menu.item !== null && menu.item.visible

    spacing: 12
    // Asked again when the items or suggestions change, and after each action here; an icon
    // that stays keeps its delegate.
    HomeLogCardIcons {
        id: icons
        log: row.log
        itemId: row.itemId
    }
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
        model: icons.list
        delegate: HomeLogActionIcon {
            required property var model
            objectName: "homeLogIcon-" + (model.action !== "" ? model.action : "more")
            symbol: model.symbol
            isOn: model.isOn
            tooltip: model.tooltip
            text: model.accessibleName
            enabled: model.enabled
            zoom: row.zoom
            onClicked: {
                if (model.action === "") {
                    row.menuItems = row.log.menu(row.itemId)
                    menu.active = true
                    menu.item.popup(this, 0, height)
                } else {
                    // An action that takes the card away (archive, dismiss) rebuilds this
                    // delegate while it runs, and with it goes the id's scope: keep the row.
                    const strip = row
                    const list = icons
                    strip.log.perform(strip.itemId, model.action)
                    list.refresh()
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
                const strip = row
                const list = icons
                if (action === "delete_thread")
                    strip.deleteRequested()
                else
                    strip.log.perform(strip.itemId, action)
                list.refresh()
            }
        }
    }
}
