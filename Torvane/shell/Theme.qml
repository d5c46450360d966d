pragma Singleton
import QtQuick

// The app's one dark look.
QtObject {
    readonly property color background: "#1c1c1f"
    readonly property color foreground: "#f2f2f4"
    readonly property color secondary: "#a1a1aa"
    readonly property int largeTitle: 26
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int callout: 13
    readonly property int caption: 11
}
