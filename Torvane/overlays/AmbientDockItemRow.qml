import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Overlays

// A rail row of one dock item (a delegate of the model's items): its icon, or the dismiss control
// over it when the item can be dismissed; its label in bold while unread; the white bar while
// pinned and a tinted one while hovered. The pointer on it hovers the item, a click pins it, and
// the row is a button named by its label and message, described as a read or unread chat.
AmbientDockRailRow {
    id: itemRow

    required property string itemID
    required property string title
    required property string message
    required property bool isUnread
    required property string symbolName
    required property bool isRunningResult
    required property bool isMorningBrief
    required property string meetingID
    required property bool meetingIsOffer
    required property bool meetingHasEnded
    required property real readOpacity
    required property string accessibilityValue
    required property int index

    readonly property AmbientDockModel dock: rail ? rail.model : null
    readonly property bool isPinned: dock !== null && dock.pinnedItemID === itemID
    readonly property bool isHoveredItem: dock !== null && dock.hoveredItemID === itemID
    readonly property bool hasMeeting: meetingID !== ""
    // {label, enabled}: the dismissal the row offers, read again whenever a pill state may
    // have changed.
    readonly property var dismissal: {
        if (!rail)
            return {label: "", enabled: false}
        rail.state.revision
        return rail.state.dismissal(itemID)
    }

    objectName: "dockRow-" + itemID
    label: title
    labelOpacity: readOpacity
    weight: isUnread ? Font.Bold : Font.Medium
    bar: AmbientDockRail.bar(isPinned, isHoveredItem, isUnread, Theme.foreground)
    Accessible.name: AmbientDockRail.rowName(title, message)
    Accessible.description: accessibilityValue

    onHoveredChanged: {
        if (!dock)
            return
        if (hovered)
            dock.hover(itemID)
        else
            dock.endHover(itemID)
    }
    onClicked: if (dock) dock.clickRow(itemID)

    Loader {
        anchors.fill: parent
        sourceComponent: itemRow.dismissal.label !== "" ? dismissible : plain
    }
    Component {
        id: plain
        AmbientDockRailIcon { row: itemRow }
    }
    Component {
        id: dismissible
        AmbientDockDismissButton {
            label: itemRow.dismissal.label
            rowHovered: itemRow.hovered
            enabled: itemRow.dismissal.enabled
            perform: function() { if (itemRow.dock) itemRow.dock.dismissRailItem(itemRow.itemID) }
            AmbientDockRailIcon {
                anchors.fill: parent
                row: itemRow
            }
        }
    }
}
