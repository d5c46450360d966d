import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Kit

// The main window: the root view of the session's phase, with the app's menu commands.
AppWindow {
    id: window
    objectName: "mainWindow"
    title: "Torvane"
    width: 920
    height: 596
    minimumWidth: 920
    minimumHeight: 596
    // Ctrl+W closes it as it closes any window (the app goes on in the tray); Escape belongs to
    // the Home's views.
    closesOnKeys: true
    closesOnEscape: false

    menuBar: MenuBar {
        Accessible.name: "Main menu"
        delegate: MenuBarTitle {}
        // Their items are made when each opens; their shortcuts act before.
        AppMenu {
            title: "Torvane"
            entries: [
                Action {
                    text: "Settings…"
                    shortcut: "Ctrl+,"
                    onTriggered: App.command("TorvaneApp.settings")
                },
                Action {
                    text: "Check for Updates…"
                    enabled: App.updater.enabled
                    onTriggered: App.command("TorvaneApp.check_for_updates")
                },
                MenuSeparator {},
                Action {
                    text: "Quit Torvane"
                    shortcut: "Ctrl+Q"
                    onTriggered: App.quit()
                }
            ]
        }
        // The Home's menus: only their titles until the Home first shows or one of them first
        // opens (see HomeMenus.qml); before that (setup, sign-in) nothing uses them.
        AppMenu {
            id: fileMenu
            title: "File"
            onAboutToShow: window.homeMenusFilled = true
        }
        AppMenu {
            id: editMenu
            title: "Edit"
            onAboutToShow: window.homeMenusFilled = true
        }
        AppMenu {
            id: viewMenu
            title: "View"
            onAboutToShow: window.homeMenusFilled = true
        }
        AppMenu {
            id: chatMenu
            title: "Chat"
            onAboutToShow: window.homeMenusFilled = true
        }
        AppMenu {
            title: "Help"
            entries: [
                Action {
                    text: "Send feedback…"
                    onTriggered: App.command("TorvaneApp.send_feedback")
                },
                Action {
                    text: "System Status"
                    onTriggered: App.command("TorvaneApp.system_status")
                }
            ]
        }
    }

    // Set for good once the Home first shows (its shortcuts act from then on) or a Home menu
    // first opens.
    property bool homeMenusFilled: false
    readonly property bool showsHome: App.shell.screenName === "home"
    onShowsHomeChanged: if (showsHome) homeMenusFilled = true
    Component.onCompleted: if (showsHome) homeMenusFilled = true

    // The Home's commands in its four menus, made by their file when first needed, so that the
    // Home's module is not loaded for them at setup and sign-in.
    property QtObject homeMenus: null
    onHomeMenusFilledChanged: if (homeMenusFilled && !homeMenus) {
        homeMenus = Qt.createComponent("HomeMenus.qml").createObject(window, {
            "window": window,
            "menus": [fileMenu, editMenu, viewMenu, chatMenu]
        })
    }

    // Each screen its own size: the signed-out screen after a sign-out does not keep the size
    // the Home grew the window to. The Home sizes the window itself the first time.
    ScreenWindowSize {
        window: window
        screenName: App.shell.screenName
        defaultSize: Qt.size(920, 596)
        selfSized: ["home"]
    }

    AppShellView {
        anchors.fill: parent
        shell: App.shell
    }
}
