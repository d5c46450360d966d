import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// A round icon button of a suggestion pill: the glyph alone at rest; under the pointer a circle
// fades in behind it (the accent colour for the accent variant, else a faint fill), the glyph
// turns white or primary and the face grows by 8 %.
AbstractButton {
    id: button

    property string symbol
    property bool accent: false
    property string help
    property real zoom: 1
    // Shown under the pointer, which eases in and out over 0.12 s.
    readonly property bool lit: hovered && enabled

    implicitWidth: 14 * zoom
    implicitHeight: 14 * zoom
    padding: 0
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        outset: 0
        shown: button.visualFocus
    }
    text: help
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: if (enabled) clicked()
    ToolTip.visible: hovered && help !== ""
    ToolTip.text: help
    ToolTip.delay: 500

    background: Item {}
    contentItem: Item {
        scale: button.lit ? 1.08 : 1
        Behavior on scale { NumberAnimation { duration: MotionPreference.reduceMotion ? 0 : 120; easing.type: Easing.OutCubic } }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: button.accent
                   ? Theme.accent
                   : Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.14)
            opacity: button.lit ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: MotionPreference.reduceMotion ? 0 : 120; easing.type: Easing.OutCubic } }
        }
        SymbolImage {
            anchors.centerIn: parent
            name: button.symbol
            pointSize: 8 * button.zoom
            color: button.lit ? (button.accent ? "white" : Theme.foreground)
                              : (button.accent ? Theme.accent : Theme.secondary)
        }
    }
    HoverHandler { cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
}
