import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// Placeholder text lines: one faint capsule 5 high per entry of `widths`, each that share of the
// width, 5 apart; none for no entries.
Column {
    id: lines

    property var widths: []

    spacing: 5
    Repeater {
        model: lines.widths
        Item {
            width: lines.width
            height: 5
            Rectangle {
                objectName: "demoLine"
                width: parent.width * Math.max(0, Math.min(1, modelData))
                height: 5
                radius: 2.5
                color: DemoKit.alpha(Theme.secondary, 0.22)
            }
        }
    }
}
