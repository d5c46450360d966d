import QtQuick
import QtQuick.Controls
import Torvane.Shell

// A window of the app in its one dark look; its controls take their colours from here.
ApplicationWindow {
    visible: false
    color: Theme.background
    palette.window: Theme.background
    palette.windowText: Theme.foreground
    palette.base: Theme.field
    palette.alternateBase: Theme.background
    palette.text: Theme.foreground
    palette.button: Theme.control
    palette.buttonText: Theme.foreground
    palette.brightText: "white"
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.placeholderText: Theme.secondary
    palette.toolTipBase: Theme.field
    palette.toolTipText: Theme.foreground
    palette.light: "#4a4a50"
    palette.midlight: "#3a3a40"
    palette.mid: "#2a2a2e"
    palette.dark: "#151517"
    palette.shadow: "#000000"
    palette.disabled.text: Theme.secondary
    palette.disabled.buttonText: Theme.secondary
    palette.disabled.windowText: Theme.secondary
}
