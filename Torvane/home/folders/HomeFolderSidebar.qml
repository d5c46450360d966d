import QtQuick
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The folder sidebar, the Home window's left column: its list on a faint wash of the primary
// colour, as wide as the folder model's sidebar width times the Home's zoom.
Rectangle {
    id: sidebar

    property HomeModel model: null
    // The folder model.
    property QtObject organization: null
    property real zoom: 1
    readonly property alias sidebarState: shownState

    objectName: "folderSidebar"
    width: shownState.width
    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.025)
    Accessible.role: Accessible.Pane
    Accessible.name: "Folders sidebar"

    HomeFolderSidebarState {
        id: shownState
        model: sidebar.model
        organization: sidebar.organization
        zoom: sidebar.zoom
    }
    HomeFolderSidebarList {
        anchors.fill: parent
        sidebar: shownState
        zoom: sidebar.zoom
    }
}
