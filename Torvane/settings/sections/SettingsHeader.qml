import QtQuick
import Torvane.Kit

// A searchable section's header title: drawn in the accent colour while the settings search
// points at its anchor, else as any header. Nothing else about it changes.
Text {
    id: header
    // The section's anchor ("phone", "meetings", …) and the anchor the search points at.
    property string anchor
    property string highlight
    readonly property bool highlighted: highlight !== "" && highlight === anchor
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: Theme.headline
    font.weight: Font.DemiBold
    color: highlighted ? Theme.accent : Theme.foreground
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
