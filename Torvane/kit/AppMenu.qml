import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A menu of the app's menu bar: its actions drawn as the kit's menu items (title, keys, dimmed
// while disabled), and as wide as its widest item, so that no title or keys are cut.
Menu {
    id: menu

    // Actions, and separators between them, drawn only once the menu first opens: an action's
    // shortcut acts from the start, while the item that draws it is made then and kept. A
    // separator is an item, or any other object, which stands for one made when the menu draws:
    // a menu is no item, and Qt warns of an item made in it before. Items declared in the menu
    // itself are made with it, as any menu's.
    property list<QtObject> entries
    // What draws an action of `entries`, made with it as its `action`.
    property Component entryDelegate: command
    // Whether the entries have been drawn (the menu has opened since they were set).
    property bool drawn: false

    function draw() {
        if (menu.drawn)
            return
        menu.drawn = true
        for (let i = 0; i < menu.entries.length; ++i) {
            const entry = menu.entries[i]
            menu.addItem(typeof entry.trigger === "function"
                         ? menu.entryDelegate.createObject(menu.contentItem, {"action": entry})
                         : entry instanceof Item ? entry
                         : separator.createObject(menu.contentItem))
        }
    }
    // Takes `entries` as they are now: drawn again at once if they were drawn. removeItem()
    // destroys what it removes, separators of the old entries included.
    function setEntries(list) {
        while (menu.count > 0)
            menu.removeItem(menu.itemAt(0))
        menu.entries = list
        if (menu.drawn) {
            menu.drawn = false
            draw()
        }
    }
    onAboutToShow: draw()

    Component {
        id: command
        MenuCommand {}
    }
    Component {
        id: separator
        MenuSeparator {}
    }

    delegate: MenuCommand {}
    width: {
        let widest = 200
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest + menu.leftPadding + menu.rightPadding
    }
}
