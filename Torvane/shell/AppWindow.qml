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
    palette.light: Theme.light
    palette.midlight: Theme.midlight
    palette.mid: Theme.mid
    palette.dark: Theme.dark
    palette.shadow: Theme.shadow
    palette.disabled.text: Theme.secondary
    palette.disabled.buttonText: Theme.secondary
    palette.disabled.windowText: Theme.secondary
}
