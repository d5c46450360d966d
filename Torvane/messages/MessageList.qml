import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages

// The transcript list: rows measured once at the list's width and kept by identity, the
// reader's place kept while rows arrive, grow or vanish, the end followed when asked, chosen
// rows floating as sticky headings, and small batches of new rows fading in. The scroll bar
// floats over the rows' trailing edge.
MessageListView {
    id: list

    reduceMotion: MotionPreference.reduceMotion
    Accessible.role: Accessible.List
    Accessible.name: "Messages"

    ScrollBar {
        id: bar
        orientation: Qt.Vertical
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        policy: ScrollBar.AsNeeded
        // The bar lies over the rows' trailing edge, so it must take the pointer itself: left to
        // the desktop's hover-effects hint (off on some desktops) it lets hover through, and the
        // row beneath stays hovered and lifted while the pointer is on the bar.
        hoverEnabled: true
        size: list.contentHeight > 0 ? Math.min(1, list.height / list.contentHeight) : 1
        stepSize: list.contentHeight > 0 ? 60 / list.contentHeight : 0.1
        Accessible.name: "Messages scroll bar"
        onPressedChanged: pressed ? list.beginLiveScroll() : list.endLiveScroll()
        // A drag, a press on the track and an accessible step all move the bar first.
        onPositionChanged: {
            const y = position * list.contentHeight
            if (Math.abs(y - list.contentY) > 0.5)
                list.userScroll(y)
        }
        Binding on position {
            value: list.contentHeight > 0 ? list.contentY / list.contentHeight : 0
            when: !bar.pressed
            restoreMode: Binding.RestoreNone
        }
    }
}
