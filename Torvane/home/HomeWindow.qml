import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Chat
import Torvane.Home

// The Home window's root view: from left to right the folder sidebar (when folders are on and
// there is room) and the split view with the log pane and the thread pane. It sets the Home's
// zoom and default font for everything inside, reports the Home's width to the folders and the
// split area's width to the thread pane model, dims the log while a chat is dragged towards a
// folder, shows the connection banner once a problem has lasted, places the notices at the foot
// of the log, asks before a thread is deleted, loads the Home when it comes on screen, and grows
// a window that opens too small.
//
// The window keeps the window manager's title bar and buttons: on X11 they sit in the frame
// outside the content, so the header rows start at the top of the content and nothing needs to
// move the buttons as the header grows with the zoom.
//
// Pieces built elsewhere are placed by URL, empty until they exist; until the day-by-day log and
// the chat pane do, the log pane lists the Home's items and the thread pane shows the thread.
Control {
    id: root

    property HomeModel model: null
    property ChatModel chats: null
    property QtObject folders: null
    // The runtime's connection text; empty while connected.
    property string connectionStatus
    property real zoom: HomeZoom.scale
    readonly property var sizes: HomeFonts.sizes(zoom)
    readonly property alias windowState: homeState
    readonly property alias split: split

    // The places of the pieces built elsewhere.
    property url sidebarSource: ""
    property url logSource: ""
    property url logComposerSource: ""
    property url listToolbarSource: ""
    property url chatPaneSource: ""
    property url chatToolbarSource: ""
    property url connectionBannerSource: ""
    property url screenPausedBannerSource: ""
    // Whether a chat is being dragged towards a folder, from the folder sidebar.
    property bool draggingChat: false

    objectName: "home"
    padding: 0
    font: HomeFonts.defaultFont(zoom)
    Accessible.role: Accessible.Pane
    Accessible.name: "Home"

    background: Rectangle { color: Theme.background }

    HomeWindowState {
        id: homeState
        model: root.model
        connectionStatus: root.connectionStatus
    }
    HomeWindowSize { window: root.Window.window }

    onWidthChanged: if (folders) folders.homeWidth = width
    Component.onCompleted: {
        if (folders)
            folders.homeWidth = width
        homeState.appeared()
    }

    contentItem: Item {
        Loader {
            id: sidebar
            objectName: "sidebarSlot"
            height: parent.height
            active: root.sidebarSource.toString() !== "" && root.folders !== null
                    && root.folders.enabled && root.folders.sidebarShown
                    && root.width >= root.zoom * (360 + root.folders.sidebarWidth) + 1
            source: root.sidebarSource
            width: active && item ? item.width : 0
        }

        HomeSplitView {
            id: split
            objectName: "split"
            x: sidebar.width
            width: parent.width - sidebar.width
            height: parent.height
            zoom: root.zoom
            showsChat: homeState.showsChat
            opacity: root.draggingChat ? 0.35 : 1
            Behavior on opacity {
                NumberAnimation {
                    duration: MotionPreference.reduceMotion ? 0 : 150
                    easing.type: Easing.OutCubic
                }
            }
            onWidthChanged: HomeThreadPane.splitWidth = width
            Component.onCompleted: HomeThreadPane.splitWidth = width

            timeline: Component {
                Item {
                    Loader {
                        anchors.fill: parent
                        active: root.logSource.toString() !== ""
                        source: root.logSource
                    }
                    HomeWindowList {
                        anchors.fill: parent
                        visible: root.logSource.toString() === ""
                        home: root.model
                        zoom: root.zoom
                    }
                    Loader {
                        objectName: "logComposerSlot"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        active: root.logComposerSource.toString() !== ""
                        source: root.logComposerSource
                    }
                    HomeNotices {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        model: root.model
                        windowState: homeState
                        zoom: root.zoom
                    }
                    // The connection problem, or else the paused screen observation.
                    Loader {
                        objectName: "bannerSlot"
                        anchors.top: parent.top
                        width: parent.width
                        active: homeState.shownStatus !== ""
                                ? root.connectionBannerSource.toString() !== ""
                                : root.screenPausedBannerSource.toString() !== ""
                        source: homeState.shownStatus !== "" ? root.connectionBannerSource
                                                                : root.screenPausedBannerSource
                        onLoaded: if (item && "status" in item)
                                      item.status = Qt.binding(() => homeState.shownStatus)
                    }
                }
            }
            chat: Component {
                Item {
                    Loader {
                        anchors.fill: parent
                        active: root.chatPaneSource.toString() !== ""
                        source: root.chatPaneSource
                    }
                    ChatView {
                        id: thread
                        anchors.fill: parent
                        visible: root.chatPaneSource.toString() === ""
                        chats: root.chats
                        home: root.model ? root.model.threads : null
                        itemID: homeState.threadItemID
                        chatID: homeState.threadChatID
                        zoom: root.zoom
                    }
                    HomeAloneZoomBadge {
                        windowState: homeState
                        zoom: root.zoom
                    }
                }
            }
            toolbar: Component {
                Loader {
                    active: root.listToolbarSource.toString() !== ""
                    source: root.listToolbarSource
                }
            }
            chatToolbar: Component {
                Loader {
                    active: root.chatToolbarSource.toString() !== ""
                    source: root.chatToolbarSource
                }
            }
        }
    }

    HomeDeleteConfirmation {
        windowState: homeState
        zoom: root.zoom
    }
}
