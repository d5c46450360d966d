import QtQuick
import QtQuick.Controls
import Torvane.Home

// One of the Home's menus in the main window's menu bar ("File", "Edit", "View" or "Chat"),
// made from the Home's commands: each item is enabled by the focused Home as the commands say.
Menu {
    id: menu

    property var commands: null
    property string name

    title: name

    Instantiator {
        model: menu.commands ? menu.commands.menu(menu.name) : []
        delegate: MenuItem {
            required property var modelData
            text: modelData.title
            visible: modelData.action !== ""
            height: visible ? implicitHeight : 0
            enabled: menu.commands !== null && menu.commands.revision >= 0
                     && menu.commands.isEnabled(modelData.action)
            action: Action {
                shortcut: modelData.shortcut
                onTriggered: menu.commands.trigger(modelData.action)
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
