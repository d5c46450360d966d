import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages
import Torvane.Home

// The Home's log column: the Home model's items day by day (or the saved or scheduled list),
// headings pinned while their group scrolls, an empty state or a spinner when no row is left,
// and the item the Home was asked to show scrolled into the middle once it is listed. The root
// view places it and hands it the Home model.
Item {
    id: view

    required property HomeModel home
    property real zoom: 1
    // The recorder's state for the empty state's words: "stopped", "paused", "recording" or "".
    property string recorderState: ""
    // The folder model and the folder sidebar's drag source for the cards; none without folders.
    property var organization: null
    property url folderDraggableSource: ""
    property url folderSlotSource: ""
    // Off while another page takes the log's place: the log then lists nothing and leaves the
    // Home's navigation requests to that page.
    property bool listing: true
    readonly property alias log: log
    readonly property alias list: list

    HomeLog {
        id: log
        model: view.home
        recorderState: view.recorderState
        listing: view.listing
    }
    HomeLogTint {
        id: logTint
        organization: view.organization
        dark: Theme.isDark
        accent: Theme.accent
    }
    MessageListScroll { id: scroll }
    Connections {
        target: log
        function onScrollRequested(id, anchor) {
            scroll.scrollTo(id, anchor === "top" ? 0 : 0.5)
        }
    }

    MessageList {
        id: list
        objectName: "homeLogList"
        anchors.fill: parent
        model: log.entries
        idRole: "entryId"
        scroll: scroll
        stickyRows: log.stickyRows
        estimatedRowHeight: 56 * view.zoom
        animatesArrivals: false
        Accessible.name: "Home log"
        delegate: HomeLogEntryView {
            // Through the view: inside the delegate a bare `log` is, to the compiled binding,
            // the entry's own property (a binding to itself), while the interpreter finds the id.
            log: view.log
            zoom: view.zoom
            showsBackToHome: view.home.showing !== "all"
            inSavedList: view.home.showing === "saved"
            tint: logTint.color
            organization: view.organization
            folderDraggableSource: view.folderDraggableSource
            folderSlotSource: view.folderSlotSource
        }
        footer: Component { Item { width: 1; height: (25 - 17) * view.zoom } }
    }

    BusyIndicator {
        objectName: "homeLogSpinner"
        anchors.centerIn: parent
        visible: log.showsSpinner
        running: visible
        width: 24
        height: 24
    }

    // Made while it shows, from its file: a log with rows holds none of it and does not compile
    // it.
    Loader {
        anchors.fill: parent
        active: !log.hasRows && !log.showsSpinner
        source: active ? "HomeEmptyState.qml" : ""
        onLoaded: {
            item.objectName = "homeLogEmpty"
            item.title = Qt.binding(() => log.emptyTitle)
            item.detail = Qt.binding(() => log.emptyDetail)
            item.zoom = Qt.binding(() => view.zoom)
        }
    }
}
