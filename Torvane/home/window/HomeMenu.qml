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
// draw them only when the menu first opens, and then kept. A menu the user never opens holds
// none of its items' controls, and the Home's four menus held a few hundred objects.
AppMenu {
    id: homeMenu

    // The menu's title is also the name of its commands' menu: one of ours, never outside
    // text.
    property var commands: null
    // The commands' entries and, for each that is not a divider, its action (null for one).
    property var entries: []
    property var actions: []
    // Whether the menu has opened since its commands were set: its items are made then.
    property bool drawn: false

    function rebuild() {
        // removeItem() destroys what it removes; the actions are the menu's own.
        while (homeMenu.count > 0)
            homeMenu.removeItem(homeMenu.itemAt(0))
        for (let i = 0; i < homeMenu.actions.length; ++i) {
            if (homeMenu.actions[i])
                homeMenu.actions[i].destroy()
        }
        const entries = homeMenu.commands ? homeMenu.commands.menu(homeMenu.title) : []
        const actions = []
        for (let i = 0; i < entries.length; ++i) {
            actions.push(entries[i].action === ""
                         ? null : command.createObject(homeMenu, {"entry": entries[i]}))
        }
        homeMenu.entries = entries
        homeMenu.actions = actions
        if (homeMenu.drawn)
            draw()
    }
    function draw() {
        homeMenu.drawn = true
        if (homeMenu.count > 0)
            return
        for (let i = 0; i < homeMenu.entries.length; ++i) {
            homeMenu.addItem(homeMenu.actions[i] === null
                             ? separator.createObject(homeMenu.contentItem)
                             : item.createObject(homeMenu.contentItem, {
                                 "entry": homeMenu.entries[i],
                                 "action": homeMenu.actions[i]
                             }))
        }
    }
    onCommandsChanged: rebuild()
    onTitleChanged: rebuild()
    onAboutToShow: draw()
    Component.onCompleted: rebuild()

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
    Component {
        id: item
        MenuCommand {
            property var entry
            text: entry.title
            // Its own shortcut, or the Home key that does the same.
            shortcutText: entry.shortcut !== "" ? entry.shortcut : entry.homeKey
            enabled: homeMenu.commands !== null && homeMenu.commands.revision >= 0
                     && homeMenu.commands.isEnabled(entry.action)
            // For Qt's own accessible item, which offers no press of a menu item.
            Accessible.onPressAction: if (enabled) {
                action.trigger()
                homeMenu.dismiss()
            }
        }
    }
}
