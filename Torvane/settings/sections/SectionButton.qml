import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// A settings button: an optional symbol before its title, the pointing hand while hovered, and
// pressable over the accessibility bus as by the mouse (a disabled one does nothing).
Button {
    id: button
    // A symbol of the app's icon table before the title; none when empty.
    property string symbol
    property bool destructive: false
    property bool prominent: false
    // Only the symbol shows; the title stays the accessible name and the tooltip's fallback.
    property bool iconOnly: false
    property string tip
    readonly property color tint: destructive ? Theme.red
                                              : (prominent ? Theme.onAccent : Theme.foreground)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
    flat: iconOnly
    background: Rectangle {
        visible: !button.flat || button.hovered
        implicitHeight: 26
        radius: Theme.radiusSmall
        color: button.prominent ? Theme.accent : Theme.controlBackground
        border.color: button.prominent ? Theme.accent : Theme.separator
        border.width: 1
        opacity: button.down ? 0.7 : 1
    }
    leftPadding: iconOnly ? 4 : 10
    rightPadding: iconOnly ? 4 : 10
    contentItem: RowLayout {
        spacing: Theme.spacingTiny
        opacity: button.enabled ? 1 : 0.45
        SymbolImage {
            visible: button.symbol !== ""
            name: button.symbol
            pointSize: Theme.body
            color: button.tint
            Accessible.ignored: true
        }
        Label {
            visible: !button.iconOnly
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.tint
            Accessible.ignored: true
        }
    }
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    HoverHandler {
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
