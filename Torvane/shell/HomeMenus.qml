import QtQuick
import QtQuick.Controls
import Torvane.Home
import Torvane.Shell

// The Home's commands in the main window's menus "File", "Edit", "View" and "Chat"; all but
// "New Chat" act on the Home while it is the window's screen and the window is active. Made
// once the Home first shows or one of these menus first opens, and kept: before that (setup,
// sign-in) the menus show only their titles, and nothing of the Home is loaded for them.
QtObject {
    id: homeMenus

    required property Window window
    // The window's four menus (an array), each filled with its commands' items.
    required property var menus

    readonly property HomeMenuCommands commands: HomeMenuCommands {
        model: App.session.home
        home: homeMenus.window.active && App.shell.screenName === "home" ? App.session.home
                                                                         : null
        zoom: HomeZoom
        onOpenHomeRequested: {
            homeMenus.window.show()
            homeMenus.window.raise()
            homeMenus.window.requestActivate()
        }
    }
    property list<QtObject> items

    readonly property Component menuItems: Component {
        HomeMenuItems {}
    }
    Component.onCompleted: {
        const made = []
        for (let i = 0; i < homeMenus.menus.length; ++i)
            made.push(menuItems.createObject(homeMenus, {"menu": homeMenus.menus[i],
                                                         "commands": homeMenus.commands}))
        homeMenus.items = made
    }
}
