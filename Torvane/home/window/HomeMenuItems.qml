import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The items of one of the Home's menus in the main window's menu bar ("File", "Edit", "View"
// or "Chat", the title of the menu they fill), made from the Home's commands: each item is
// enabled by the focused Home as the commands say, and a divider is a separator, not an item
// that screen readers would list. Each item shows its keys: its shortcut, or the Home key that
// does the same.
//
// The commands' actions, and so their shortcuts, are made with these; the items that draw them
// when the menu first opens, as the app menus' entries are. A menu the user never opens holds
// none of its items' controls; the Home's four held a few hundred objects. The menu itself is
// the window's own: until these are made it shows only its title.
QtObject {
    id: homeItems

    // The menu they fill; its title is also the name of its commands' menu: one of ours,
    // never outside text.
    required property AppMenu menu
    property var commands: null
    readonly property string title: menu ? menu.title : ""

    function rebuild() {
        const menu = homeItems.menu
        // Made with their commands before their menu: filled once both are there.
        if (!menu)
            return
        const old = []
        for (let i = 0; i < menu.entries.length; ++i)
            old.push(menu.entries[i])
        const entries = homeItems.commands ? homeItems.commands.menu(homeItems.title) : []
        const made = []
        for (let i = 0; i < entries.length; ++i) {
            made.push(entries[i].action === "" ? separator.createObject(menu)
                      : command.createObject(menu, {"entry": entries[i]}))
        }
        // The menu's drawn items, separators included, go with it; the old entries here.
        menu.setEntries(made)
        for (let i = 0; i < old.length; ++i)
            old[i].destroy()
    }
    onCommandsChanged: rebuild()
    onTitleChanged: rebuild()
    Component.onCompleted: {
        menu.entryDelegate = entryDelegate
        rebuild()
    }

    readonly property Component entryDelegate: Component {
        MenuCommand {
            readonly property var entry: action ? action.entry : null
            text: entry ? entry.title : ""
            // Its own shortcut, or the Home key that does the same.
            shortcutText: !entry ? "" : entry.shortcut !== "" ? entry.shortcut : entry.homeKey
            enabled: entry !== null && homeItems.commands !== null
                     && homeItems.commands.revision >= 0
                     && homeItems.commands.isEnabled(entry.action)
            // For Qt's own accessible item, which offers no press of a menu item.
            Accessible.onPressAction: if (enabled) {
                action.trigger()
                homeItems.menu.dismiss()
            }
        }
    }
    // What stands for a separator until the menu draws it.
    readonly property Component separator: Component {
        QtObject {}
    }
    readonly property Component command: Component {
        Action {
            property var entry
            shortcut: entry.shortcut
            onTriggered: homeItems.commands.trigger(entry.action)
        }
    }
}
