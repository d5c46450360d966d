import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// One of the Home's menus in the main window's menu bar ("File", "Edit", "View" or "Chat"),
// made from the Home's commands: each item is enabled by the focused Home as the commands say,
// and a divider is a separator, not an item that screen readers would list. Each item shows
// its keys: its shortcut, or the Home key that does the same.
AppMenu {
    id: homeMenu

    // The menu's title is also the name of its commands' menu: one of ours, never outside
    // text.
    property var commands: null

    function rebuild() {
        // removeItem() destroys what it removes.
        while (homeMenu.count > 0)
            homeMenu.removeItem(homeMenu.itemAt(0))
        const entries = homeMenu.commands ? homeMenu.commands.menu(homeMenu.title) : []
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i]
            homeMenu.addItem(entry.action === ""
                             ? separator.createObject(homeMenu.contentItem)
                             : command.createObject(homeMenu.contentItem, {"entry": entry}))
        }
    }
    onCommandsChanged: rebuild()
    onTitleChanged: rebuild()
    Component.onCompleted: rebuild()

    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: command
        MenuCommand {
            property var entry
            text: entry.title
            // Its own shortcut, or the Home key that does the same.
            shortcutText: entry.shortcut !== "" ? entry.shortcut : entry.homeKey
            enabled: homeMenu.commands !== null && homeMenu.commands.revision >= 0
                     && homeMenu.commands.isEnabled(entry.action)
            action: Action {
                shortcut: entry.shortcut
                onTriggered: homeMenu.commands.trigger(entry.action)
            }
            // For Qt's own accessible item, which offers no press of a menu item.
            Accessible.onPressAction: if (enabled) {
                action.trigger()
                homeMenu.dismiss()
            }
        }
    }
}
