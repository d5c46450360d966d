import QtQuick
import Torvane.Kit
import Torvane.Overlays

// The icon in a rail row's slot: the item's own icon, or while a hop lands in the row the empty
// ring it fills or the filled circle; hidden while a hop that does not fill arrives, popped to
// 1.35 when the hop's dot lands, and dimmed by the read rule.
Item {
    id: slot

    // The item row it stands in.
    property Item row: null
    readonly property AmbientDockModel dock: row ? row.dock : null
    readonly property string itemID: row ? row.itemID : ""
    readonly property int content: dock ? AmbientDockRail.content(itemID, dock.arrivingChatID,
                                                                   dock.arrivalFills,
                                                                   dock.filledChatID)
                                        : AmbientDockRail.Item

    width: 36
    height: 24
    objectName: "railIcon"
    opacity: dock ? AmbientDockRail.contentOpacity(itemID, dock.arrivingChatID, dock.arrivalFills)
                  : 1
    Accessible.ignored: true

    Item {
        anchors.fill: parent
        opacity: slot.row ? slot.row.labelOpacity : 1
        scale: slot.dock && slot.dock.poppedChatID === slot.itemID ? 1.35 : 1
        SymbolImage {
            objectName: "railRing"
            anchors.centerIn: parent
            visible: slot.content === AmbientDockRail.Ring
            name: "circle"
            pointSize: 14
            color: Theme.foreground
        }
        SymbolImage {
            objectName: "railFill"
            anchors.centerIn: parent
            visible: slot.content === AmbientDockRail.Fill
            name: "circle.fill"
            pointSize: 14
            color: Theme.foreground
        }
        AmbientDockItemIcon {
            anchors.centerIn: parent
            visible: slot.content === AmbientDockRail.Item
            kind: slot.row ? AmbientDockRail.icon(slot.row.hasMeeting, slot.row.isRunningResult,
                                                  slot.row.isMorningBrief)
                           : AmbientDockRail.Symbol
            symbolName: slot.row ? slot.row.symbolName : ""
            meetingIsOffer: slot.row ? slot.row.meetingIsOffer : false
            meetingHasEnded: slot.row ? slot.row.meetingHasEnded : false
        }
    }
}
