import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages
import Torvane.Home
import Torvane.Home.Peek

// The Home's dock page, in the log's place while the Home shows the dock: the rows of the items
// the dock's rail holds, in the rail's order, as the log draws them, under a pinned "Home"
// heading that counts them; a spinner while the Home loads with nothing to list, then
// "All clear!" with a link to all chats; the Home's notices at the foot. The Home window places
// it by its address and hands it the Home and dock models.
Item {
    id: view

    property HomeModel model: null
    property QtObject dock: null
    property QtObject organization: null
    property HomeWindowState windowState: null
    property real zoom: 1
    property url folderDraggableSource: ""
    property url folderSlotSource: ""
    readonly property alias page: page
    readonly property alias list: list
    readonly property color edge: Theme.background

    objectName: "homeDockView"

    HomeDockPage {
        id: page
        model: view.model
        dock: view.dock
    }
    MessageListScroll {
        id: scroll
        followsBottom: false
    }
    Connections {
        target: page
        function onScrollRequested(id, anchor) {
            scroll.scrollTo(id, 0.5)
        }
    }

    MessageList {
        id: list
        objectName: "homeDockList"
        anchors.fill: parent
        model: page.entries
        idRole: "entryId"
        scroll: scroll
        stickyRows: page.stickyRows
        estimatedRowHeight: 56 * view.zoom
        animatesArrivals: false
        Accessible.name: "Home dock"
        delegate: HomeLogEntryView {
            id: entry
            log: page.log
            zoom: view.zoom
            organization: view.organization
            folderDraggableSource: view.folderDraggableSource
            folderSlotSource: view.folderSlotSource
            headingComponent: Component {
                HomeDockHeading {
                    count: page.count
                    countText: page.countText
                    zoom: view.zoom
                    cell: entry.cell
                }
            }
        }
        footer: Component { Item { width: 1; height: 25 * view.zoom - 17 * view.zoom } }
    }

    // The soft edges the rows scroll under.
    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 10 * view.zoom
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(edge.r, edge.g, edge.b, 0.8) }
            GradientStop { position: 1; color: Qt.rgba(edge.r, edge.g, edge.b, 0) }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 10 * view.zoom
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(edge.r, edge.g, edge.b, 0) }
            GradientStop { position: 1; color: Qt.rgba(edge.r, edge.g, edge.b, 0.8) }
        }
    }

    BusyIndicator {
        objectName: "homeDockSpinner"
        anchors.centerIn: parent
        visible: page.showsSpinner
        running: visible
        width: 24
        height: 24
        Accessible.name: "Loading"
    }

    // Made while it shows, from its file: a page with rows does not compile it.
    Loader {
        anchors.fill: parent
        active: page.showsEmpty
        source: active ? "qrc:/qt/qml/Torvane/Home/HomeEmptyState.qml" : ""
        // Its one link, "All chats", is handled by the page and never opened outside.
        readonly property QtObject linkRouter: page
        onLoaded: {
            item.objectName = "homeDockEmpty"
            item.title = Qt.binding(() => page.emptyTitle)
            item.detail = Qt.binding(() => page.emptyDetail)
            item.zoom = Qt.binding(() => view.zoom)
        }
    }

    HomeNotices {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        model: view.model
        windowState: view.windowState
        zoom: view.zoom
    }
}
