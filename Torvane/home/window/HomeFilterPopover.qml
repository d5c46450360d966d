import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// The filter options in a popover under the Filters button. It opens and closes as `open`
// says, and a click outside closes it and clears `open` again.
Popup {
    id: popover

    property var model: null

    width: 280
    padding: 18
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: Theme.controlBackground
        radius: Theme.radiusCard
        border.width: 0.5
        border.color: Theme.separator
    }
    contentItem: HomeFilterOptions {
        model: popover.model
        Accessible.role: Accessible.Dialog
        Accessible.name: "Home filters"
    }
}
