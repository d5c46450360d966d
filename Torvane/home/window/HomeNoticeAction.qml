import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// The text button inside a notice: plain, in the headline style and the tint colour, with the
// pointing hand while hovered. Pressable over the accessibility bus.
AbstractButton {
    id: action

    property real zoom: 1

    font: HomeFonts.font("headline", zoom)
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: action.clicked()

    contentItem: ControlText {
        font: action.font
        color: Theme.accent
        opacity: action.down ? 0.6 : 1
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        elide: Text.ElideNone
    }
    background: null

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
