import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Home

// The main window: the root view of the session's phase, with the app's menu commands.
AppWindow {
    id: window
    objectName: "mainWindow"
    title: "Torvane"
    width: 920
    height: 596
    minimumWidth: 920
    minimumHeight: 596

    menuBar: MenuBar {
        Accessible.name: "Main menu"
        Menu {
            title: "Torvane"
            Action {
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: App.command("TorvaneApp.settings")
            }
            Action {
                text: "Check for Updates…"
                enabled: App.updater.enabled
                onTriggered: App.command("TorvaneApp.check_for_updates")
            }
            MenuSeparator {}
            Action {
                text: "Quit Torvane"
                shortcut: "Ctrl+Q"
                onTriggered: App.quit()
            }
        }
        // The Home's commands; all but "New Chat" act on the Home while it is the window's
        // screen and the window is active.
        HomeMenu { name: "File"; commands: homeCommands }
        HomeMenu { name: "Edit"; commands: homeCommands }
        HomeMenu { name: "View"; commands: homeCommands }
        HomeMenu { name: "Chat"; commands: homeCommands }
        Menu {
            title: "Help"
            Action {
                text: "Send feedback…"
                onTriggered: App.command("TorvaneApp.send_feedback")
            }
            Action {
                text: "System Status"
                onTriggered: App.command("TorvaneApp.system_status")
            }
        }
    }

    HomeMenuCommands {
        id: homeCommands
        model: App.session.home
        home: window.active && App.shell.screenName === "home" ? App.session.home : null
        zoom: HomeZoom
        onOpenHomeRequested: {
            window.show()
            window.raise()
            window.requestActivate()
        }
    }

    AppShellView {
        anchors.fill: parent
        shell: App.shell
    }
}
