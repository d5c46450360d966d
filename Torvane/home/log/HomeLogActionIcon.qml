import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// One hover icon of the Home: a symbol in an 18 × zoom square that takes the whole square's
// presses; primary while hovered or on, secondary at rest, tertiary when disabled, the accent
// tint when on and asked to tint; its tooltip above it. Pressable over the accessibility bus.
AbstractButton {
    id: button

    property string symbol
    property bool isOn: false
    property bool tintsWhenOn: false
    property string tooltip
    property real zoom: 1
    // A control of the log's headings: primary at rest (tertiary when disabled) on the
    // headings' capsule, which shows while hovered.
    property bool headingStyle: false

    implicitWidth: 18 * zoom
    implicitHeight: 18 * zoom
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) button.clicked()
    FocusRing {
        objectName: "homeLogIconFocusRing"
        outset: 0
        radius: 4
        shown: button.visualFocus
    }

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: button.symbol
            pointSize: Theme.body * button.zoom
            color: button.isOn && button.tintsWhenOn ? Theme.accent
                 : !button.enabled ? Theme.tertiary
                 : button.hovered || button.isOn || button.headingStyle ? Theme.foreground
                 : Theme.secondary
        }
    }
    // Made only for the headings' controls: a thread's rows make their icons each time the
    // pointer comes to rest on one, and none of them shows the capsule.
    background: Loader {
        active: button.headingStyle
        visible: active
        sourceComponent: HomeLogHeadingLabel {
            enabled: button.enabled
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
}
