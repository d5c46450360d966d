import QtQuick
import Torvane.Home
import Torvane.Home.Folders

// What the Home window places at its left edge while folders are on, the sidebar is shown and
// there is room: the folder sidebar and, directly right of it, its divider.
Item {
    id: slot

    property HomeModel model: null
    // The folder model.
    property QtObject organization: null
    property real zoom: 1

    implicitWidth: sidebar.width + divider.width
    width: implicitWidth

    HomeFolderSidebar {
        id: sidebar
        height: parent.height
        model: slot.model
        organization: slot.organization
        zoom: slot.zoom
    }
    HomeFolderSidebarDivider {
        id: divider
        x: sidebar.width
        height: parent.height
        organization: slot.organization
    }
}
