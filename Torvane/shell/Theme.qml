pragma Singleton
import QtQuick

// The app's one dark look.
QtObject {
    readonly property color background: "#1c1c1f"
    readonly property color foreground: "#f2f2f4"
    readonly property color secondary: "#a1a1aa"
    readonly property color field: "#26262a"
    readonly property color control: "#34343a"
    readonly property color accent: "#406ee6"
    readonly property int largeTitle: 26
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int callout: 13
    readonly property int caption: 11
}
