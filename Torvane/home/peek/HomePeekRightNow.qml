import QtQuick
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Peek

// The one just-in-time suggestion above the peek's composer, as the log's right-now row (8 in at
// the sides, 16 above it, 10 × zoom below), or nothing. A new first suggestion fades in over
// the old one; the row fades as the peek opens and closes. Every fresh open starts afresh, with
// no row left over from the last one. Its height, measured on every change, sizes the open peek.
Item {
    id: rightNow
    objectName: "peekRightNow"

    required property HomePeek peek
    // The peek's log, which reports the row's choices as the user's actions.
    required property HomeLog log
    property real zoom: 1
    readonly property alias rightNowState: shown
    readonly property alias rows: slots

    implicitHeight: 0
    onImplicitHeightChanged: shown.measured(implicitHeight)

    HomePeekRightNowState {
        id: shown
        peek: rightNow.peek
        onShownChanged: rightNow.follow(false)
    }
    Connections {
        target: rightNow.peek
        function onOpensChanged() { rightNow.follow(true) }
    }

    // The row shown and the rows fading out, each under a key of its own.
    ListModel { id: slots }
    property int lastKey: 0
    property bool wasPeeking: false
    property int fadeDuration: 220
    property int fadeEasing: Easing.OutQuad

    function follow(fresh) {
        const opensOrCloses = rightNow.wasPeeking !== rightNow.peek.isPeeking
        rightNow.wasPeeking = rightNow.peek.isPeeking
        rightNow.fadeDuration = opensOrCloses ? 350 : 220
        rightNow.fadeEasing = opensOrCloses ? Easing.InOutQuad : Easing.OutQuad
        if (fresh)
            slots.clear()
        const last = slots.count > 0 ? slots.get(slots.count - 1) : null
        if (shown.shows && last && !last.leaving && last.suggestionID === shown.suggestionID) {
            slots.setProperty(slots.count - 1, "title", shown.title)
            slots.setProperty(slots.count - 1, "message", shown.message)
            return
        }
        for (let i = 0; i < slots.count; ++i)
            slots.setProperty(i, "leaving", true)
        if (shown.shows)
            slots.append({ key: ++rightNow.lastKey, suggestionID: shown.suggestionID,
                           title: shown.title, message: shown.message, leaving: false })
        remeasure()
    }
    // Drops the rows that have faded out.
    function sweep() {
        for (let i = slots.count - 1; i >= 0; --i) {
            const item = repeater.itemAt(i)
            if (slots.get(i).leaving && (!item || item.opacity === 0))
                slots.remove(i)
        }
    }
    function remeasure() {
        let height = 0
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item && !item.leaving)
                height = item.height
        }
        rightNow.implicitHeight = height
    }

    Repeater {
        id: repeater
        model: slots
        onItemAdded: rightNow.remeasure()
        onItemRemoved: rightNow.remeasure()
        delegate: Item {
            id: slot
            required property int key
            required property string suggestionID
            required property string title
            required property string message
            required property bool leaving
            property bool appeared: false

            objectName: "peekRightNowSlot"
            width: rightNow.width
            height: row.implicitHeight + 16
            onHeightChanged: rightNow.remeasure()
            opacity: appeared && !leaving ? 1 : 0
            Behavior on opacity {
                enabled: !MotionPreference.reduceMotion
                NumberAnimation { duration: rightNow.fadeDuration; easing.type: rightNow.fadeEasing }
            }
            onOpacityChanged: if (leaving && opacity === 0) Qt.callLater(rightNow.sweep)
            onLeavingChanged: {
                rightNow.remeasure()
                if (leaving && opacity === 0)
                    Qt.callLater(rightNow.sweep)
            }
            Component.onCompleted: appeared = true

            HomeLogRightNowRow {
                id: row
                x: 8
                y: 16
                width: parent.width - 16
                log: rightNow.log
                suggestionId: slot.suggestionID
                title: slot.title
                message: slot.message
                gap: 10
                zoom: rightNow.zoom
                enabled: !slot.leaving
                onChoose: action => shown.choose(slot.suggestionID, action)
            }
        }
    }
}
