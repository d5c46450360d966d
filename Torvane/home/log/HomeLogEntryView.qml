import QtQuick
import Torvane.Kit
import Torvane.Home

// One entry of the log list: a heading, or an item's row with its card on the left and its time
// on the right, the two aligned on their first line; 17 × zoom below every row.
Item {
    id: entry

    required property HomeLog log
    property real zoom: 1
    // The list's roles.
    property string entryId
    property bool isHeading: false
    property string title
    property string detail
    property bool hasDay: false
    property date day
    property bool hasPrevious: false
    property bool hasNext: false
    property string itemId
    property string chatId
    property string symbol
    property string message
    property string time
    property bool isOpen: false
    property bool isInactive: false
    property bool isRunning: false
    property bool isMorningBrief: false
    property bool isPointedAt: false
    property bool isSaved: false
    // The log shows the saved list, where saved chats are not tinted.
    property bool inSavedList: false
    property color tint: Theme.accent
    property real dimming: 1
    property int index: 0
    property var cell: null
    property bool showsBackToHome: false
    // The folder model and the folder sidebar's drag source for the cards.
    property var organization: null
    property url folderDraggableSource: ""
    property url folderSlotSource: ""
    property string suggestedFolderId
    property bool threadPaneShows: false

    // What a heading entry draws: the log's heading, unless a page that lists the log's rows
    // gives its own.
    property Component headingComponent: logHeading

    implicitHeight: isHeading ? heading.implicitHeight : row.implicitHeight

    Component {
        id: logHeading
        HomeLogHeading {
            log: entry.log
            entryId: entry.entryId
            title: entry.title
            detail: entry.detail
            hasDay: entry.hasDay
            day: entry.day
            hasPrevious: entry.hasPrevious
            hasNext: entry.hasNext
            showsBackToHome: entry.showsBackToHome
            zoom: entry.zoom
            cell: entry.cell
        }
    }

    // Only the one the entry is: a list row's delegate is made for every entry that scrolls into
    // view, and a heading and a row each hold controls of their own.
    Loader {
        id: heading
        active: entry.isHeading
        visible: active
        width: parent.width
        sourceComponent: entry.headingComponent
    }

    Loader {
        id: row
        active: !entry.isHeading
        visible: active
        x: 32 * entry.zoom
        width: parent.width - 64 * entry.zoom
        sourceComponent: Item {
            implicitHeight: Math.max(card.implicitHeight, timeLabel.implicitHeight) + 17 * entry.zoom
            HoverHandler { id: rowHover }

            HomeLogCard {
                id: card
                width: Math.max(0, parent.width - 57 * entry.zoom - 20 * entry.zoom)
                log: entry.log
                itemId: entry.itemId
                chatId: entry.chatId
                organization: entry.organization
                folderDraggableSource: entry.folderDraggableSource
                folderSlotSource: entry.folderSlotSource
                suggestedFolderId: entry.suggestedFolderId
                threadPaneShows: entry.threadPaneShows
                title: entry.title
                message: entry.message
                symbol: entry.symbol
                isRunning: entry.isRunning
                isOpen: entry.isOpen
                isInactive: entry.isInactive
                isMorningBrief: entry.isMorningBrief
                isPointedAt: entry.isPointedAt
                showsSavedTint: entry.isSaved && !entry.inSavedList
                tint: entry.tint
                dimming: entry.dimming
                zoom: entry.zoom
                rowHovered: rowHover.hovered
                scrolling: entry.cell !== null && entry.cell.isScrolling === true
            }
            Text {
                id: timeLabel
                objectName: "homeLogTime"
                textFormat: Text.PlainText
                x: parent.width - width
                width: 57 * entry.zoom
                y: 2
                horizontalAlignment: Text.AlignRight
                text: entry.time
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body * entry.zoom
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
