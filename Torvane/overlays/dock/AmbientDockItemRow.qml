import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// A rail row of one dock item (a delegate of the model's items): its icon, or the dismiss control
// over it when the item can be dismissed; its label in bold while unread; the white bar while
// pinned and a tinted one while hovered. The pointer on it hovers the item, a click pins it, and
// the row is a button named by its label and message, described as a read or unread chat. The
// dismiss control lies over the row's icon slot beside the row's button, not inside it, so that
// assistive technologies reach it as a button of its own.
Item {
    id: itemRow

    // The rail whose list made the row.
    property Item rail: ListView.view ? ListView.view.railView : null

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
    readonly property real labelOpacity: readOpacity
    // The pointer is on the row, its dismiss control included.
    readonly property bool pointerOn: pointer.hovered
    // {label, enabled}: the dismissal the row offers, read again whenever a pill state may
    // have changed.
    readonly property var dismissal: {
        if (!rail)
            return {label: "", enabled: false}
        rail.state.revision
        return rail.state.dismissal(itemID)
    }
    readonly property bool dismissible: dismissal.label !== ""

    objectName: "dockItem-" + itemID
    x: rail ? rail.itemReach.left : 0
    width: row.width
    height: row.height

    onPointerOnChanged: {
        if (!dock)
            return
        if (pointerOn)
            dock.hover(itemID)
        else
            dock.endHover(itemID)
    }
    HoverHandler {
        id: pointer
    }

    // The row as the walkthrough finds it: its icon, and its label while the labels show, on the
    // screen-edge side.
    Item {
        readonly property bool isLeft: itemRow.rail ? itemRow.rail.isLeft : true
        width: itemRow.rail && itemRow.rail.showsLabels ? itemRow.rail.labelWidth + 44 : 36
        height: itemRow.height
        x: isLeft ? 0 : itemRow.width - width
        FirstSuggestionAnchor {
            target: FirstSuggestionTargets.dockRow(itemRow.itemID)
        }
    }

    AmbientDockRailRow {
        id: row
        objectName: "dockRow-" + itemRow.itemID
        rail: itemRow.rail
        pointerOn: itemRow.pointerOn
        label: itemRow.title
        labelOpacity: itemRow.readOpacity
        weight: itemRow.isUnread ? Font.Bold : Font.Medium
        bar: AmbientDockRail.bar(itemRow.isPinned, itemRow.isHoveredItem, itemRow.isUnread,
                                 Theme.foreground)
        Accessible.name: AmbientDockRail.rowName(itemRow.title, itemRow.message)
        Accessible.description: itemRow.accessibilityValue
        onClicked: if (itemRow.dock) itemRow.dock.clickRow(itemRow.itemID)

        // The icon alone, when the dismiss control does not hold it.
        Loader {
            anchors.fill: parent
            active: !itemRow.dismissible
            sourceComponent: AmbientDockRailIcon {
                row: itemRow
            }
        }
    }
    Loader {
        active: itemRow.dismissible
        x: itemRow.rail && !itemRow.rail.isLeft ? itemRow.width - 36 : 0
        width: 36
        height: 24
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: AmbientDockDismissButton {
            label: itemRow.dismissal.label
            rowHovered: itemRow.pointerOn
            enabled: itemRow.dismissal.enabled
            perform: function() {
                if (itemRow.dock)
                    itemRow.dock.dismissRailItem(itemRow.itemID)
            }
            AmbientDockRailIcon {
                anchors.fill: parent
                row: itemRow
            }
        }
    }
}
