import QtQuick
import Torvane.Kit

// Shows a tooltip bubble beside its anchor (this item's parent) a quarter second after the
// pointer settles on it, and hides it at once when the pointer leaves. The bubble opens above the
// anchor unless asked to open below or unless the visible area has no room above; it hangs
// outside the anchor without changing the anchor's layout, and the anchor is lifted over its
// siblings while hovered so the bubble is drawn over them.
Item {
    id: presenter

    property string text
    property bool hovered: false
    // The room above the anchor in the visible area.
    property real headroom: Infinity
    // Qt.TopEdge or Qt.BottomEdge.
    property int edge: Qt.TopEdge
    // Qt.AlignLeft (the bubble starts at the anchor's left edge and extends rightwards),
    // Qt.AlignHCenter or Qt.AlignRight.
    property int alignment: Qt.AlignHCenter
    property real maxWidth: 0
    property real gap: 4
    property int delay: 250
    readonly property bool showsTooltip: shown
    readonly property bool opensBelow: MessageKit.tooltipOpensBelow(edge === Qt.BottomEdge,
                                                                    headroom, gap)
    property bool shown: false

    anchors.fill: parent

    onHoveredChanged: {
        shown = false
        if (hovered)
            timer.restart()
        else
            timer.stop()
    }
    Timer {
        id: timer
        interval: presenter.delay
        onTriggered: presenter.shown = presenter.hovered
    }
    Binding {
        target: presenter.parent
        property: "z"
        value: presenter.hovered ? 1 : 0
        restoreMode: Binding.RestoreNone
    }
    // Made while it shows: every toolbar icon of every row has a presenter.
    Loader {
        active: presenter.shown
        visible: active
        x: presenter.alignment === Qt.AlignLeft ? 0
           : presenter.alignment === Qt.AlignRight ? presenter.width - width
           : (presenter.width - width) / 2
        y: presenter.opensBelow ? presenter.height + presenter.gap
                                : -height - presenter.gap
        sourceComponent: MessageTooltip {
            text: presenter.text
            maxWidth: presenter.maxWidth
        }
    }
}
