import QtQuick
import Torvane.Messages
import Torvane.Home
import Torvane.Home.Folders

// The folder slot of a chat's Home row, which the row loads by its address: the suggestion pill
// while the folders propose a folder for the chat, else the folder control; shown while the row
// is pointed at, while a proposal stands, or right after a filing.
Item {
    id: slotItem

    property QtObject organization: null
    property string chatID
    property string suggestedFolderID
    property bool active: false
    property bool threadPaneShows: false
    property real zoom: 1
    readonly property alias slot: rowSlot
    readonly property bool shows: rowSlot.visible

    implicitWidth: shown.item ? shown.item.implicitWidth : 0
    implicitHeight: 18 * zoom
    visible: rowSlot.visible

    HomeFolderRowSlot {
        id: rowSlot
        organization: slotItem.organization
        chatID: slotItem.chatID
        suggestedFolderID: slotItem.suggestedFolderID
        active: slotItem.active
        threadPaneShows: slotItem.threadPaneShows
        hovered: hover.hovered
    }
    HoverHandler { id: hover }

    Loader {
        id: shown
        active: rowSlot.visible
        sourceComponent: rowSlot.suggestion ? suggestionView : controlView
    }
    Component {
        id: suggestionView
        HomeOrganizationRowSuggestion { slot: rowSlot; zoom: slotItem.zoom }
    }
    Component {
        id: controlView
        HomeOrganizationRowControl { slot: rowSlot; zoom: slotItem.zoom }
    }
}
