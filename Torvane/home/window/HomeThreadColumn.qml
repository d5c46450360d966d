import QtQuick
import Torvane.Messages
import Torvane.Home

// The thread pane's column of the Home window: the open thread, the folder's tint over it and
// the zoom badge of a thread alone. The window loads it by its address when the pane first
// shows, so that a Home that opens no thread loads none of a thread's views.
Item {
    id: column

    // The Home window it belongs to, its state and its navigation.
    required property Item home
    required property QtObject windowState
    required property QtObject navigation

    HomeChatPane {
        id: chatPane
        anchors.fill: parent
        model: column.home.model
        chats: column.home.chats
        browser: column.home.browser
        executions: column.home.executions
        zoom: column.home.zoom
        appearsActive: column.Window.active
        replyFocusRequest: column.navigation.replyFocusRequest
        previewID: column.windowState.previewedID
        meetingViewSource: column.home.meetingViewSource
    }
    Loader {
        objectName: "folderThreadTintSlot"
        anchors.fill: parent
        active: column.home.folderPaneTintSource.toString() !== "" && column.home.folders !== null
        source: column.home.folderPaneTintSource
        onLoaded: item.organization = Qt.binding(() => column.home.folders)
    }
    HomeAloneZoomBadge {
        windowState: column.windowState
        zoom: column.home.zoom
        footerSpan: chatPane.footerSpan
    }
}
