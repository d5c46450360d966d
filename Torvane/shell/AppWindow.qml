import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Kit

// A window of the app in the app's one theme (dark or light as the desktop asks); its controls
// take their colours and face from here.
ApplicationWindow {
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
    palette.link: Theme.accent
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
}
