import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The folder sidebar's content: the Home's places (Home, All chats, Saved, Scheduled), the
// "Folders" header with the new-folder button, and the scrolling list of the folders, each with
// its newest chats while open, then "Other"; at its foot the "New Folder" drop row while a chat
// is dragged, or the first-folder hint. Everything it shows and does is the sidebar state's.
Item {
    id: list

    required property HomeFolderSidebarState sidebar
    property real zoom: 1
    readonly property QtObject organization: sidebar.organization
    // The places, the header and the chats dim while a chat is dragged towards a folder.
    readonly property real dimmed: sidebar.draggingChat ? 0.35 : 1
    readonly property alias scrollList: scroll

    component PlaceRow: SidebarRow {
        id: place
        property string symbol
        zoom: list.zoom
        width: top.width
        Item {
            Layout.preferredWidth: 14 * list.zoom
            Layout.fillHeight: true
            SymbolImage {
                anchors.centerIn: parent
                name: place.symbol
                pointSize: 12 * list.zoom
                color: Theme.secondary
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.rightMargin: 4
            text: place.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.foreground
            font: HomeFonts.defaultFont(list.zoom)
        }
    }

    // The chevron that opens and closes a folder (or "Other") without choosing it.
    component Disclosure: AbstractButton {
        id: chevron
        property string key
        property bool expanded: false
        // Named by its folder.
        property string folderName
        implicitWidth: 10 * list.zoom + 8
        implicitHeight: 18 * list.zoom + 8
        Layout.leftMargin: -4
        Layout.rightMargin: -4
        padding: 0
        // A click leaves the keyboard where it was; Tab reaches it.
        focusPolicy: Qt.TabFocus
        FocusRing {
            outset: 0
            shown: chevron.visualFocus
        }
        Accessible.role: Accessible.Button
        Accessible.name: folderName
        onClicked: list.sidebar.toggleOpen(key)
        background: Item {}
        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                name: "chevron.right"
                pointSize: 9 * list.zoom
                color: Theme.tertiary
                rotation: chevron.expanded ? 90 : 0
                Behavior on rotation {
                    NumberAnimation {
                        duration: MotionPreference.reduceMotion ? 0 : 150
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }

    Column {
        id: top
        x: 10
        y: 49 * list.zoom + 8
        width: list.width - 20
        spacing: 1
        z: 1

        Column {
            objectName: "sidebarPlaces"
            width: parent.width
            spacing: 1
            opacity: list.dimmed
            PlaceRow {
                objectName: "placeHome"
                title: "Home"
                symbol: "house"
                selected: list.sidebar.homeSelected
                onActivated: list.sidebar.showHome()
            }
            PlaceRow {
                objectName: "placeAllChats"
                title: "All chats"
                symbol: "list.bullet"
                selected: list.sidebar.allChatsSelected
                onActivated: list.sidebar.showAllChats()
            }
            PlaceRow {
                objectName: "placeSaved"
                title: "Saved"
                symbol: "bookmark"
                selected: list.sidebar.savedSelected
                onActivated: list.sidebar.showList("saved")
            }
            PlaceRow {
                objectName: "placeScheduled"
                title: "Scheduled"
                symbol: "calendar.badge.clock"
                selected: list.sidebar.scheduledSelected
                onActivated: list.sidebar.showList("scheduled")
            }
        }

        // The header: 14.5 above, 6 below while a sort run shows under it, else 4 into the list.
        Item {
            id: header
            width: parent.width
            height: 14.5 + headerLine.height + (list.sidebar.hasSortRun ? 6 : -4)
            opacity: list.dimmed
            RowLayout {
                id: headerLine
                x: 6
                y: 14.5
                width: parent.width - 12
                Text {
                    text: "FOLDERS"
                    textFormat: Text.PlainText
                    font: HomeFonts.font("caption", list.zoom, Font.DemiBold)
                    color: Theme.secondary
                    Accessible.role: Accessible.Heading
                    Accessible.name: "Folders"
                }
                Item { Layout.fillWidth: true }
                SidebarPlusButton {
                    objectName: "newFolder"
                    Layout.topMargin: -1
                    zoom: list.zoom
                    pulses: list.sidebar.pulses
                    enabled: list.sidebar.canEdit
                    onClicked: list.sidebar.newFolder()
                }
                SidebarFolderOptionsMenu {
                    id: optionsPlace
                    Layout.topMargin: -1
                    organization: list.organization
                    model: list.sidebar.model
                    zoom: list.zoom
                }
            }
        }

        // The sort run under the header, 2 points above the list; it fades in and out moving
        // from the top.
        Item {
            id: sortPlace
            objectName: "sortStatusPlace"
            width: parent.width
            height: sortStatus.statusState.shown ? sortStatus.implicitHeight + 2 : 0
            opacity: list.dimmed
            clip: true
            Behavior on height {
                NumberAnimation {
                    duration: MotionPreference.reduceMotion ? 0 : 200
                    easing.type: Easing.OutCubic
                }
            }
            SidebarSortStatus {
                id: sortStatus
                width: parent.width
                height: implicitHeight
                y: statusState.shown ? 0 : -8
                organization: list.organization
                zoom: list.zoom
                opacity: statusState.shown ? 1 : 0
                Behavior on y {
                    NumberAnimation {
                        duration: MotionPreference.reduceMotion ? 0 : 200
                        easing.type: Easing.OutCubic
                    }
                }
                Behavior on opacity {
                    NumberAnimation { duration: MotionPreference.reduceMotion ? 0 : 200 }
                }
            }
        }
    }

    ListView {
        id: scroll
        objectName: "sidebarFolders"
        x: 10
        width: list.width - 20
        anchors.top: top.bottom
        anchors.topMargin: 1
        anchors.bottom: list.bottom
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        spacing: 1
        topMargin: 4
        bottomMargin: 16
        model: list.sidebar.rows
        Accessible.role: Accessible.List
        Accessible.name: "Folders"

        // The mouse wheel scrolls; a drag in the list drags a chat or a folder instead.
        WheelHandler {
            onWheel: event => {
                const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2
                const top = scroll.originY - scroll.topMargin
                const end = Math.max(top, scroll.contentHeight + scroll.originY
                                     + scroll.bottomMargin - scroll.height)
                scroll.contentY = Math.max(top, Math.min(end, scroll.contentY - step))
            }
        }

        // Folders move to their new places as they are reordered.
        move: Transition {
            NumberAnimation {
                property: "y"
                duration: MotionPreference.reduceMotion ? 0 : 200
                easing.type: Easing.OutCubic
            }
        }
        moveDisplaced: Transition {
            NumberAnimation {
                property: "y"
                duration: MotionPreference.reduceMotion ? 0 : 200
                easing.type: Easing.OutCubic
            }
        }

        delegate: Item {
            id: cell

            required property string key
            required property string kind
            required property string folderID
            required property string title
            required property int colorIndex
            required property bool isOpen
            required property bool selected
            required property string itemID
            required property string chatID
            required property bool threadOpen
            required property string scopeKey
            required property bool showsMore
            required property bool showsLess

            width: scroll.width
            height: shown.height

            Loader {
                id: shown
                width: parent.width
                sourceComponent: cell.kind === "folder" ? folderRow
                                 : cell.kind === "chat" ? chatRow
                                 : cell.kind === "more" ? moreRow : otherRow
            }

            Component {
                id: folderRow
                Item {
                    objectName: "folderRow-" + cell.folderID
                    height: 28 * list.zoom
                    opacity: list.sidebar.draggingFolder === cell.folderID ? 0.4 : 1
                    SidebarRow {
                        id: folderLine
                        anchors.fill: parent
                        title: cell.title
                        selected: cell.selected
                        zoom: list.zoom
                        onActivated: list.sidebar.showOpening(cell.folderID)
                        Disclosure {
                            key: cell.folderID
                            expanded: cell.isOpen
                            folderName: cell.title
                        }
                        Item {
                            Layout.preferredWidth: 14 * list.zoom
                            Layout.fillHeight: true
                            HomeFolderIcon {
                                anchors.centerIn: parent
                                organization: list.organization
                                hasFolder: true
                                colorIndex: cell.colorIndex
                                pointSize: 12 * list.zoom
                            }
                        }
                        Text {
                            objectName: "folderTitle-" + cell.folderID
                            Layout.fillWidth: true
                            Layout.rightMargin: 4
                            text: cell.title
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            color: Theme.foreground
                            font: HomeFonts.defaultFont(list.zoom)
                            // A name cut short is shown whole under the pointer; the row's
                            // accessible name is the whole name.
                            ToolTip.visible: folderLine.hovered && truncated
                            ToolTip.text: text
                            ToolTip.delay: 600
                        }
                        AbstractButton {
                            id: menuButton
                            objectName: "folderMenu-" + cell.folderID
                            implicitWidth: 22 * list.zoom
                            implicitHeight: 20 * list.zoom
                            padding: 0
                            // A click leaves the keyboard where it was; Tab reaches it.
                            focusPolicy: Qt.TabFocus
                            FocusRing {
                                outset: 0
                                shown: menuButton.visualFocus
                            }
                            enabled: list.sidebar.canEdit
                            text: list.sidebar.folderMenuHelp
                            ControlRole.role: Accessible.ButtonMenu
                            Accessible.name: "Folder actions: " + cell.title
                            Accessible.description: text
                            onClicked: folderMenu.openFor(cell.folderID, menuButton)
                            background: Item {}
                            // Only the mark hides until the row is hovered: the button stays
                            // shown, so that a screen reader or an agent can open the menu.
                            contentItem: SidebarMoreLabel {
                                hovered: menuButton.hovered
                                zoom: list.zoom
                                opacity: folderLine.hovered
                                         || folderMenu.shownFor === cell.folderID ? 1 : 0
                            }
                            MessageTooltipPresenter {
                                text: menuButton.text
                                hovered: menuButton.hovered
                                edge: Qt.BottomEdge
                                alignment: Qt.AlignRight
                            }
                        }
                    }
                    HomeFolderDraggable {
                        anchors.fill: parent
                        organization: list.organization
                        folderID: cell.folderID
                        picture: folderLine
                        needsFolders: false
                    }
                    SidebarDrop {
                        objectName: "drop-" + cell.folderID
                        anchors.fill: parent
                        sidebar: list.sidebar
                        target: "folder"
                        folderID: cell.folderID
                    }
                }
            }
            Component {
                id: otherRow
                Item {
                    objectName: "otherRow"
                    height: 28 * list.zoom
                    SidebarRow {
                        anchors.fill: parent
                        title: cell.title
                        selected: cell.selected
                        zoom: list.zoom
                        onActivated: list.sidebar.showUnfiled()
                        Disclosure {
                            key: cell.key
                            expanded: cell.isOpen
                            folderName: cell.title
                        }
                        Item {
                            Layout.preferredWidth: 14 * list.zoom
                            Layout.fillHeight: true
                            SymbolImage {
                                anchors.centerIn: parent
                                name: "folder.fill"
                                pointSize: 12 * list.zoom
                                color: Theme.secondary
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.rightMargin: 4
                            text: cell.title
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            color: Theme.foreground
                            font: HomeFonts.defaultFont(list.zoom)
                        }
                    }
                    SidebarDrop {
                        objectName: "drop-unfiled"
                        anchors.fill: parent
                        sidebar: list.sidebar
                        target: "unfiled"
                    }
                }
            }
            Component {
                id: chatRow
                SidebarChatRow {
                    objectName: "chatRow-" + cell.itemID
                    sidebar: list.sidebar
                    organization: list.organization
                    itemID: cell.itemID
                    chatID: cell.chatID
                    scopeKey: cell.scopeKey
                    threadOpen: cell.threadOpen
                    text: cell.title
                    zoom: list.zoom
                    opacity: list.dimmed
                }
            }
            Component {
                id: moreRow
                Item {
                    height: moreLine.implicitHeight + 4
                    opacity: list.dimmed
                    RowLayout {
                        id: moreLine
                        x: 10 * list.zoom + 6
                        y: 2
                        width: parent.width - x
                        spacing: 12
                        SidebarTextButton {
                            objectName: "showMore-" + cell.scopeKey
                            visible: cell.showsMore
                            text: "Show more"
                            zoom: list.zoom
                            onClicked: list.sidebar.showMore(cell.scopeKey)
                        }
                        Item { Layout.fillWidth: true }
                        SidebarTextButton {
                            objectName: "showLess-" + cell.scopeKey
                            visible: cell.showsLess
                            text: "Show less"
                            zoom: list.zoom
                            onClicked: list.sidebar.showLess(cell.scopeKey)
                        }
                    }
                }
            }
        }

        footer: Column {
            width: scroll.width
            // "New Folder" while a chat is dragged: a drop there asks for the new folder's name.
            // Made for each drag.
            Loader {
                objectName: "newFolderDrop"
                active: list.sidebar.draggingChat
                visible: active
                width: parent.width
                height: active ? 28 * list.zoom + 4 : 0
                sourceComponent: Item {
                    SidebarRow {
                        y: 4
                        width: parent.width
                        height: 28 * list.zoom
                        title: "New Folder"
                        zoom: list.zoom
                        Item {
                            Layout.leftMargin: 10 * list.zoom + 6
                            Layout.preferredWidth: 14 * list.zoom
                            Layout.fillHeight: true
                            SymbolImage {
                                anchors.centerIn: parent
                                name: "folder.badge.plus"
                                pointSize: 12 * list.zoom
                                color: Theme.secondary
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "New Folder"
                            textFormat: Text.PlainText
                            color: Theme.secondary
                            font: HomeFonts.defaultFont(list.zoom)
                        }
                    }
                    SidebarDrop {
                        objectName: "drop-newFolder"
                        y: 4
                        width: parent.width
                        height: 28 * list.zoom
                        sidebar: list.sidebar
                        target: "newFolder"
                    }
                }
            }
            // The first folder's hint.
            Column {
                objectName: "firstFolderHint"
                visible: !list.sidebar.draggingChat && list.sidebar.hintShows
                x: 6
                width: parent.width - 12
                topPadding: 4
                spacing: 2
                Text {
                    width: parent.width
                    text: "Make your first folder"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.secondary
                    font: HomeFonts.font("caption", list.zoom, Font.DemiBold)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: "Click + above, then drag chats onto it, or file one from its row's folder menu."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.tertiary
                    font: HomeFonts.font("caption", list.zoom)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    // One menu for every folder's row, opened for the folder whose ellipsis was pressed; made
    // when it first opens, not with every sidebar.
    QtObject {
        id: folderMenu

        property string shownFor
        property var info: ({})

        function openFor(folderID, button) {
            shownFor = folderID
            info = list.sidebar.folderMenu(folderID)
            folderMenuSlot.active = true
            folderMenuSlot.item.popup(button, 0, button.height)
        }
    }
    Loader {
        id: folderMenuSlot
        active: false
        // No place in the list: the menu shows at the button that opened it.
        visible: false
        sourceComponent: Menu {
            objectName: "folderActionsMenu"
            onClosed: folderMenu.shownFor = ""

            MenuItem {
                text: "Rename\u2026"
                onTriggered: list.sidebar.rename(folderMenu.shownFor)
            }
            MenuItem {
                text: folderMenu.info.describe !== undefined ? folderMenu.info.describe : ""
                contentItem: ControlText {}
                onTriggered: list.sidebar.describe(folderMenu.shownFor)
            }
            Menu {
                id: colorMenu
                objectName: "folderColorMenu"
                title: "Color"
                Instantiator {
                    model: folderMenu.info.colors !== undefined ? folderMenu.info.colors : []
                    delegate: MenuItem {
                        required property var modelData
                        required property int index
                        text: modelData.name
                        contentItem: ControlText {}
                        checkable: true
                        checked: modelData.checked
                        icon.source: list.organization
                                     ? HomeFolderImages.colorImage(
                                           list.organization.folderPaletteName, index,
                                           Theme.isDark, Theme.accent)
                                     : ""
                        icon.color: "transparent"
                        onTriggered: {
                            list.sidebar.recolor(folderMenu.shownFor, index)
                            checked = Qt.binding(() => modelData.checked)
                        }
                    }
                    onObjectAdded: (index, object) => colorMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => colorMenu.removeItem(object)
                }
            }
            MenuSeparator {}
            MenuItem {
                text: "Move Up"
                enabled: folderMenu.info.canMoveUp === true
                onTriggered: list.sidebar.moveFolder(folderMenu.shownFor, -1)
            }
            MenuItem {
                text: "Move Down"
                enabled: folderMenu.info.canMoveDown === true
                onTriggered: list.sidebar.moveFolder(folderMenu.shownFor, 1)
            }
            MenuSeparator {}
            MenuItem {
                text: "Remove Folder"
                palette.windowText: Theme.red
                palette.text: Theme.red
                onTriggered: list.sidebar.remove(folderMenu.shownFor)
            }
    
        }
    }
}
