pragma Singleton
import QtQuick

// The app's one dark look. The windows' controls take their palette from it (AppWindow), and
// so do the widgets: the tray menu (ThemePalette).
QtObject {
    readonly property color background: "#1c1c1f"
    readonly property color foreground: "#f2f2f4"
    readonly property color secondary: "#a1a1aa"
    readonly property color field: "#26262a"
    readonly property color control: "#34343a"
    readonly property color accent: "#406ee6"
    // The shades of bevels, frames and separators, lightest first.
    readonly property color light: "#4a4a50"
    readonly property color midlight: "#3a3a40"
    readonly property color mid: "#2a2a2e"
    readonly property color dark: "#151517"
    readonly property color shadow: "#000000"
    readonly property int largeTitle: 26
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int callout: 13
    readonly property int caption: 11
}
