import QtQuick
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The line between the folder sidebar and the Home's list, and the 9-point handle on it that
// resizes the sidebar: a sideways drag sets the width from the one the drag began with, and far
// enough to the left hides the sidebar. Clicks do nothing.
Item {
    id: divider

    // The folder model.
    property QtObject organization: null

    objectName: "folderSidebarDivider"
    implicitWidth: 1

    HomeFolderDividerState {
        id: dividerState
        organization: divider.organization
        zoom: HomeZoom.scale
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.separator
    }
    Item {
        objectName: "folderSidebarHandle"
        width: 9
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        // Not a HoverHandler, which this Qt keeps on a list while the pointer rests anywhere in
        // the window (see MessageRowHoverTracking): an area that takes no button and no hover.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.SizeHorCursor
        }
        DragHandler {
            id: drag
            target: null
            dragThreshold: 1
            yAxis.enabled: false
            cursorShape: Qt.SizeHorCursor
            // Measured on the window, which the handle moves in while it resizes the sidebar.
            onCentroidChanged: if (active)
                dividerState.moved(centroid.scenePosition.x - centroid.scenePressPosition.x)
            onActiveChanged: if (!active) dividerState.ended()
        }
    }
}
