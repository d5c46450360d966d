import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The menu of a log card's "More actions" and of a message's strip, made from the log's menu
// entries ({divider, label, enabled, action}): a divider is a separator, not an item that screen
// readers would list, and each item reports its action through `chosen`.
Menu {
    id: actionMenu

    property var entries: []
    signal chosen(string action)

    // The same entries keep their items, which assistive programs may still hold.
    property string shown: ""
    onEntriesChanged: {
        const next = JSON.stringify(entries)
        if (next === shown)
            return
        shown = next
        // removeItem() destroys what it removes.
        while (actionMenu.count > 0)
            actionMenu.removeItem(actionMenu.itemAt(0))
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i]
            actionMenu.addItem(entry.divider
                             ? separator.createObject(actionMenu.contentItem)
                             : command.createObject(actionMenu.contentItem, {"entry": entry}))
        }
    }

    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: command
        MenuItem {
            property var entry
            text: entry.label
            contentItem: ControlText {}
            enabled: entry.enabled
            // For Qt's own accessible item, which offers no press of a menu item.
            Accessible.onPressAction: if (enabled) triggered()
            onTriggered: actionMenu.chosen(entry.action)
        }
    }
}
