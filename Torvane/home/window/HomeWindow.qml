import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat
import Torvane.Home
import Torvane.Onboarding.Anchors

// The Home window's root view: from left to right the folder sidebar (when folders are on and
// there is room) and the split view with the log pane and the thread pane. It sets the Home's
// zoom and default font for everything inside, reports the Home's width to the folders and the
// split area's width to the thread pane model, dims the log while a chat is dragged towards a
// folder, shows the connection banner once a problem has lasted, places the notices at the foot
// of the log, asks before a thread is deleted, loads the Home and opens a due announcement each
// time it comes on screen, and grows a window that opens too small.
//
// The window keeps the window manager's title bar and buttons: on X11 they sit in the frame
// outside the content, so the header rows start at the top of the content and nothing needs to
// move the buttons as the header grows with the zoom.
//
// Pieces built elsewhere are placed by URL, empty until they exist.
Control {
    id: root

    property HomeModel model: null
    property ChatModel chats: null
    property QtObject folders: null
    // The app side of the browser bridge: a run's result that is a page opens as its tab.
    property QtObject browser: null
    // The runs (ExecutionsModel), whose questions the open thread shows.
    property QtObject executions: null
    // The runtime's connection text; empty while connected.
    property string connectionStatus
    // What the connection banner's wait counts on; the system's timers unless a test hands its
    // own.
    property OverlayTimers timers: null
    // The app's announcements of features; the Home opens a due one while it is on screen.
    property HomeAnnouncements announcements: null
    // The Home peek, which grows into this window.
    property QtObject peek: null
    property real zoom: HomeZoom.scale
    readonly property var sizes: HomeFonts.sizes(zoom)
    readonly property alias windowState: homeState
    readonly property alias split: split

    // The whole Home window as the walkthrough finds it.
    FirstSuggestionAnchor {
        target: FirstSuggestionTargets.mainApp()
    }

    // The places of the pieces built elsewhere.
    property url sidebarSource: ""
    // The notice while screen observation is off, with the recording and the capture
    // permissions it reads and resumes.
    property url screenPausedBannerSource: ""
    property QtObject recording: null
    property QtObject permissions: null
    // The folder questions (a new folder's name, a rename, a removal, a description), attached
    // once over the content, and the drag source the log's cards file their chats with.
    property url folderPromptsSource: ""
    property url folderDraggableSource: ""
    // The open chat's folder button in the chat toolbar, the hint bar over the log while Other
    // has folder proposals, and the tint of the log and thread panes by the folder in scope.
    property url folderPaneButtonSource: ""
    property url folderListChromeSource: ""
    property url folderPaneTintSource: ""
    // The folder slot of the log's chat rows, and the review of the proposed folders, shown as
    // a sheet while the folder model asks for it.
    property url folderSlotSource: ""
    property url folderSortSheetSource: ""
    // The folder glyph beside the list toolbar's title while the log shows one folder.
    property url folderIconSource: ""
    // The folder first run's card, laid over the whole content while the folder model has a
    // folder modal to show.
    property url folderFirstRunSource: ""
    // The meeting page, from the meetings' module.
    property url meetingViewSource: ""
    // The dock page, from the Home peek's module, and the dock whose rail it lists; it takes the
    // log's place while the Home shows the dock and the folders are on.
    property url dockPageSource: ""
    property QtObject dock: null
    readonly property bool showsDockPage: dockPageSource.toString() !== "" && dock !== null
                                          && model !== null && model.showsDock
                                          && folders !== null && folders.enabled
    // Whether a chat is being dragged towards a folder of the sidebar.
    readonly property bool draggingChat: folders !== null && folders.isDraggingChat === true

    // The list toolbar's Settings button.
    signal settingsRequested()

    objectName: "home"
    padding: 0
    font: HomeFonts.defaultFont(zoom)
    ControlRole.role: Accessible.Pane
    Accessible.name: "Home"

    background: Rectangle { color: Theme.background }

    HomeWindowState {
        id: homeState
        model: root.model
        connectionStatus: root.connectionStatus
        timers: root.timers
        announcements: root.announcements
        onScreen: root.visible && root.Window.window !== null && root.Window.window.visible
    }
    HomeWindowSize {
        window: root.Window.window
        peek: root.peek
    }
    HomeNavigation {
        id: navigation
        model: root.model
    }
    // Files dropped anywhere on the log, or pasted there, go to the log's composer.
    ComposerDrop { id: logDrop }
    // The Home's keys act only while nothing covers it.
    HomeKeys {
        model: root.model
        window: root.Window.window
        covered: homeState.confirmsDelete
        organization: root.folders
        zoom: HomeZoom
        firstRun: folderFirstRun.item ? folderFirstRun.item.keys : null
    }

    onWidthChanged: if (folders) folders.homeWidth = width
    Component.onCompleted: if (folders) folders.homeWidth = width

    // The folder first run's card covers the Home: nothing under it takes a click or a press.
    readonly property bool coveredByFirstRun: folderFirstRun.item !== null
                                              && folderFirstRun.item.keys !== null
                                              && folderFirstRun.item.keys.shown === true

    contentItem: Item {
        enabled: !root.coveredByFirstRun

        Loader {
            id: sidebar
            objectName: "sidebarSlot"
            height: parent.height
            // Over the split view: the divider's handle reaches a little into the list.
            z: 1
            active: root.sidebarSource.toString() !== "" && root.folders !== null
                    && root.folders.enabled && root.folders.sidebarShown
                    && root.width >= root.zoom * (360 + root.folders.sidebarWidth) + 1
            source: root.sidebarSource
            width: active && item ? item.width : 0
            onLoaded: {
                item.model = Qt.binding(() => root.model)
                item.organization = Qt.binding(() => root.folders)
                item.zoom = Qt.binding(() => root.zoom)
            }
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
                    // The log's top inset: the folder hint bar, no height while it is not there.
                    Loader {
                        id: listChrome
                        objectName: "folderListChromeSlot"
                        anchors.top: parent.top
                        width: parent.width
                        height: item ? item.height : 0
                        active: root.folderListChromeSource.toString() !== "" && root.folders !== null
                        source: root.folderListChromeSource
                        onLoaded: {
                            item.model = Qt.binding(() => root.model)
                            item.organization = Qt.binding(() => root.folders)
                            item.zoom = Qt.binding(() => root.zoom)
                        }
                    }
                    HomeLogView {
                        id: log
                        // Kept while the dock page shows, for the composer under both.
                        visible: !root.showsDockPage
                        listing: !root.showsDockPage
                        anchors.top: banners.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: logComposer.top
                        home: root.model
                        zoom: root.zoom
                        organization: root.folders
                        folderDraggableSource: root.folderDraggableSource
                        folderSlotSource: root.folderSlotSource
                    }
                    HomeLogComposer {
                        id: logComposer
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        log: log.log
                        chats: root.chats
                        drop: logDrop
                        focusRequest: navigation.newChatFocusRequest
                        zoom: root.zoom
                    }
                    Loader {
                        id: dockPage
                        objectName: "dockPageSlot"
                        anchors.top: banners.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: logComposer.top
                        active: root.showsDockPage
                        source: root.dockPageSource
                        onLoaded: {
                            item.model = Qt.binding(() => root.model)
                            item.dock = Qt.binding(() => root.dock)
                            item.organization = Qt.binding(() => root.folders)
                            item.windowState = homeState
                            item.zoom = Qt.binding(() => root.zoom)
                            item.folderDraggableSource = Qt.binding(() => root.folderDraggableSource)
                            item.folderSlotSource = Qt.binding(() => root.folderSlotSource)
                        }
                    }
                    HomeNotices {
                        visible: !root.showsDockPage
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: logComposer.top
                        model: root.model
                        windowState: homeState
                        zoom: root.zoom
                    }
                    // The connection problem, or else the paused screen observation, at the top
                    // of the log. It takes its own room above the log and the dock page, which
                    // start under it, so that it never lies over a day's heading (at a large
                    // scale or zoom the notice reaches across the heading's title and arrows).
                    Item {
                        id: banners
                        objectName: "bannerArea"
                        anchors.top: listChrome.bottom
                        width: parent.width
                        height: connectionBanner.item ? connectionBanner.height
                                : bannerSlot.visible && bannerSlot.item ? bannerSlot.item.height
                                : 0
                        // Made when the recorder first reports observation off, then kept:
                        // it stays loaded while the recorder records again or the connection
                        // text covers it, so that its permissions sheet stays up.
                        Loader {
                            id: bannerSlot
                            objectName: "bannerSlot"
                            anchors.top: parent.top
                            width: parent.width
                            visible: homeState.shownStatus === ""
                            readonly property bool usable:
                                root.screenPausedBannerSource.toString() !== ""
                                && root.recording !== null && root.permissions !== null
                            // Latched from a handler of its own: set from the loader's own
                            // change, it would write what `active` reads while `active` is
                            // being written, which Qt reports as a binding loop.
                            readonly property bool wanted: usable && root.recording.isPaused === true
                            property bool made: false
                            active: usable && made
                            onWantedChanged: if (wanted) made = true
                            onActiveChanged: load()
                            Component.onCompleted: {
                                if (wanted)
                                    made = true
                                load()
                            }
                            onLoaded: item.zoom = Qt.binding(() => root.zoom)
                            function load() {
                                if (active && item === null)
                                    setSource(root.screenPausedBannerSource, {
                                        "model": root.recording,
                                        "permissions": root.permissions
                                    })
                            }
                        }
                        // Made only while there is a problem to show, and by its file: a
                        // Home that stays connected never reads the banner's type.
                        Loader {
                            id: connectionBanner
                            objectName: "connectionBannerSlot"
                            anchors.top: parent.top
                            width: parent.width
                            active: homeState.shownStatus !== ""
                            source: "HomeConnectionBanner.qml"
                            onLoaded: {
                                item.status = Qt.binding(() => homeState.shownStatus)
                                item.zoom = Qt.binding(() => root.zoom)
                            }
                        }
                    }
                    Loader {
                        objectName: "folderLogTintSlot"
                        anchors.fill: parent
                        active: root.folderPaneTintSource.toString() !== "" && root.folders !== null
                        source: root.folderPaneTintSource
                        onLoaded: item.organization = Qt.binding(() => root.folders)
                    }
                    // Over everything of the log, shown only while files are dragged over it.
                    ComposerDropZone {
                        objectName: "logDropZone"
                        anchors.fill: parent
                        drop: logDrop
                        reduceMotion: MotionPreference.reduceMotion
                    }
                }
            }
            // By its address: the thread's views load with the first thread shown.
            chat: Component {
                Loader {
                    Component.onCompleted: setSource(Qt.resolvedUrl("HomeThreadColumn.qml"), {
                        "home": root,
                        "windowState": homeState,
                        "navigation": navigation
                    })
                }
            }
            toolbar: Component {
                HomeListToolbar {
                    model: root.model
                    organization: root.folders
                    zoom: root.zoom
                    searchFocusRequest: navigation.searchFocusRequest
                    folderIconSource: root.folderIconSource
                    onSettingsRequested: root.settingsRequested()
                }
            }
            // By its address too, with the thread column.
            chatToolbar: Component {
                Loader {
                    Component.onCompleted: setSource(Qt.resolvedUrl("HomeChatToolbar.qml"), {
                        "model": root.model,
                        "chats": root.chats,
                        "organization": root.folders,
                        "folderPaneButtonSource": root.folderPaneButtonSource,
                        "zoom": root.zoom,
                        "splitWidth": split.width,
                        "appearsActive": root.Window.active
                    })
                    onLoaded: {
                        item.model = Qt.binding(() => root.model)
                        item.chats = Qt.binding(() => root.chats)
                        item.organization = Qt.binding(() => root.folders)
                        item.folderPaneButtonSource = Qt.binding(() => root.folderPaneButtonSource)
                        item.zoom = Qt.binding(() => root.zoom)
                        item.splitWidth = Qt.binding(() => split.width)
                        item.appearsActive = Qt.binding(() => root.Window.active)
                    }
                }
            }
        }
    }

    // The question is made when a deletion first asks it, not with every Home, and kept. Named
    // by its file, its type (and the dialog's) is read then too rather than with the window.
    Loader {
        id: deleteConfirmation
        property bool made: homeState.confirmsDelete
        active: made
        Connections {
            target: homeState
            function onDeleteChanged() {
                if (homeState.confirmsDelete)
                    deleteConfirmation.made = true
            }
        }
        Component.onCompleted: setSource("HomeDeleteConfirmation.qml",
                                         {parent: root, windowState: homeState, zoom: root.zoom})
        onLoaded: item.zoom = Qt.binding(() => root.zoom)
    }

    Loader {
        objectName: "folderSortSheetSlot"
        anchors.fill: parent
        active: root.folderSortSheetSource.toString() !== "" && root.folders !== null
                && root.folders.sortingSheet === true
        source: root.folderSortSheetSource
        onLoaded: {
            item.model = Qt.binding(() => root.model)
            item.organization = Qt.binding(() => root.folders)
        }
    }

    Loader {
        objectName: "folderPromptsSlot"
        anchors.fill: parent
        active: root.folderPromptsSource.toString() !== "" && root.folders !== null
        source: root.folderPromptsSource
        onLoaded: {
            item.organization = Qt.binding(() => root.folders)
            item.zoom = Qt.binding(() => root.zoom)
        }
    }

    // Over everything of the Home, the prompts and sheets included.
    Loader {
        id: folderFirstRun
        objectName: "folderFirstRunSlot"
        anchors.fill: parent
        z: 10
        active: root.folderFirstRunSource.toString() !== "" && root.folders !== null
        source: root.folderFirstRunSource
        onLoaded: {
            item.organization = Qt.binding(() => root.folders)
            item.zoom = Qt.binding(() => root.zoom)
        }
    }
}
