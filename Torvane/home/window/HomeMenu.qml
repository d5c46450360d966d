import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// One of the Home's menus in the main window's menu bar ("File", "Edit", "View" or "Chat"),
// made from the Home's commands: each item is enabled by the focused Home as the commands say,
// and a divider is a separator, not an item that screen readers would list. Each item shows
// its keys: its shortcut, or the Home key that does the same.
//
// The commands' actions, and so their shortcuts, are made with the commands; the items that
// draw them when the menu first opens, as the app menus' entries are. A menu the user never
// opens holds none of its items' controls; the Home's four held a few hundred objects.
AppMenu {
    id: homeMenu

    // The menu's title is also the name of its commands' menu: one of ours, never outside
    // text.
    property var commands: null

    function rebuild() {
        const old = []
        for (let i = 0; i < homeMenu.entries.length; ++i)
            old.push(homeMenu.entries[i])
        const entries = homeMenu.commands ? homeMenu.commands.menu(homeMenu.title) : []
        const made = []
        for (let i = 0; i < entries.length; ++i) {
            made.push(entries[i].action === "" ? separator.createObject(homeMenu)
                      : command.createObject(homeMenu, {"entry": entries[i]}))
        }
        // Drawn separators go with their items; the rest of the old entries here.
        const drawn = homeMenu.drawn
        homeMenu.setEntries(made)
        for (let i = 0; i < old.length; ++i) {
            if (!drawn || typeof old[i].trigger === "function")
                old[i].destroy()
        }
    }
    onCommandsChanged: rebuild()
    onTitleChanged: rebuild()
    Component.onCompleted: rebuild()

    entryDelegate: Component {
        MenuCommand {
            readonly property var entry: action ? action.entry : null
            text: entry ? entry.title : ""
            // Its own shortcut, or the Home key that does the same.
            shortcutText: !entry ? "" : entry.shortcut !== "" ? entry.shortcut : entry.homeKey
            enabled: entry !== null && homeMenu.commands !== null
                     && homeMenu.commands.revision >= 0 && homeMenu.commands.isEnabled(entry.action)
            // For Qt's own accessible item, which offers no press of a menu item.
            Accessible.onPressAction: if (enabled) {
                action.trigger()
                homeMenu.dismiss()
            }
        }
    }
    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: command
        Action {
            property var entry
            shortcut: entry.shortcut
            onTriggered: homeMenu.commands.trigger(entry.action)
        }
    }
}
