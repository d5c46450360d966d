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
    // A control of the log's headings (HomeLogHeadingIcon, which lays it on the headings'
    // capsule): primary at rest, tertiary when disabled.
    property bool headingStyle: false

    implicitWidth: 18 * zoom
    implicitHeight: 18 * zoom
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) button.clicked()
    // The keyboard's ring, made while the icon has it: a thread's rows make their icons each
    // time the pointer comes to rest on one, and the keyboard reaches few of them.
    Loader {
        anchors.fill: parent
        active: button.visualFocus
        sourceComponent: FocusRing {
            objectName: "homeLogIconFocusRing"
            outset: 0
            radius: 4
            shown: true
        }
    }

    // The pointing hand over the icon, given by the symbol's holder: an area that takes no
    // button and no hover, so presses and hover reach the icon as before. Not a HoverHandler:
    // this Qt keeps every one a hover reaches in a list it never empties.
    contentItem: MouseArea {
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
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
    // The tooltip's settings are made the first time the pointer comes onto the icon: most of
    // the icons a thread's rows make at each rest are never pointed at.
    property bool tooltipBound: false
    onHoveredChanged: {
        if (hovered && !tooltipBound) {
            tooltipBound = true
            ToolTip.text = Qt.binding(() => button.tooltip)
            ToolTip.visible = Qt.binding(() => button.hovered && button.tooltip !== "")
        }
    }
}
