import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Kit

// A window of the app in the app's one theme (dark or light as the desktop asks); its controls
// take their colours and face from here. Every window closes with Ctrl+W; a secondary one, unless
// its content answers Escape itself, also with Escape, as a desktop's dialogs and tool windows
// do. An open menu or popup takes Escape first: the key is then its own, and the window stays.
ApplicationWindow {
    id: appWindow
    // Set by every window; the main window, which is no dialog, turns Escape off.
    property bool closesOnKeys: false
    property bool closesOnEscape: closesOnKeys
    visible: false
    color: Theme.background
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
    palette.window: Theme.background
    palette.windowText: Theme.foreground
    palette.base: Theme.field
    palette.alternateBase: Theme.background
    palette.text: Theme.foreground
    palette.button: Theme.control
    palette.buttonText: Theme.foreground
    palette.brightText: Theme.contrast
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.onAccent
    palette.link: Theme.link
    palette.placeholderText: Theme.secondary
    palette.toolTipBase: Theme.controlBackground
    palette.toolTipText: Theme.foreground
    palette.light: Theme.light
    palette.midlight: Theme.midlight
    palette.mid: Theme.mid
    palette.dark: Theme.dark
    palette.shadow: Theme.shadow
    palette.disabled.text: Theme.tertiary
    palette.disabled.buttonText: Theme.tertiary
    palette.disabled.windowText: Theme.tertiary

    Shortcut {
        enabled: appWindow.closesOnKeys
        sequence: "Ctrl+W"
        context: Qt.WindowShortcut
        onActivated: appWindow.close()
    }
    Shortcut {
        enabled: appWindow.closesOnEscape
        sequence: "Escape"
        context: Qt.WindowShortcut
        onActivated: appWindow.close()
    }
}
