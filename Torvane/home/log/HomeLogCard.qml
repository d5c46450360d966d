import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages
import Torvane.Home
import Torvane.Onboarding.Anchors

// One item of the log: its state icon, its bold title on one line and one line of its message
// (two for the morning brief), the hover icons at the end of the title line, and the whole card
// one button that opens the item's thread. Read items are dimmed, inactive ones faded; the open
// one has an outline in the folder's or the accent colour, a saved one a tint in that colour;
// the walkthrough's row pulses.
Item {
    id: card

    required property HomeLog log
    property string itemId
    property string title
    property string message
    property string symbol
    property bool isRunning: false
    property bool isOpen: false
    property bool isInactive: false
    property bool isMorningBrief: false
    property bool isPointedAt: false
    // A saved chat is tinted, except in the saved list itself.
    property bool showsSavedTint: false
    // The colour of the folder in scope, else the accent colour: the open outline's and the
    // saved tint's.
    property color tint: Theme.accent
    property real dimming: 1
    property real zoom: 1
    property bool rowHovered: false
    property bool scrolling: false
    // The chat of the item, which a drag files into a folder of the sidebar.
    property string chatId
    // The folder model, and the drag source that the folder sidebar lends the card.
    property var organization: null
    property url folderDraggableSource: ""
    // The folder slot on the title line, lent by the folder views too: the folder proposed for
    // the chat (empty for none) and whether the thread pane shows beside the log.
    property url folderSlotSource: ""
    property string suggestedFolderId
    property bool threadPaneShows: false
    readonly property bool folderSlotShows: folderSlot.item !== null && folderSlot.item.shows === true
    readonly property bool active: (hover.hovered || rowHovered) && !scrolling
    readonly property real titleInset: 20 * zoom + 12 + 10

    implicitHeight: body.implicitHeight + 4

    // Behind the card, 8 × zoom beyond it at the top and the bottom, from the back: the
    // walkthrough's pulsing outline, the open card's outline in the folder's (or the accent)
    // colour, a saved chat's tint and the hover fill. Each exists only while it shows.
    Loader {
        objectName: "homeLogPointedOutline"
        anchors.fill: parent
        anchors.topMargin: -8 * card.zoom
        anchors.bottomMargin: -8 * card.zoom
        active: card.isPointedAt
        sourceComponent: Rectangle {
            id: pointed
            // Rises from 0 to 1 and back once every 1.2 s; at its strongest, still, while
            // motion is reduced.
            property real phase: 0
            readonly property real pulse: MotionPreference.reduceMotion
                                          ? 1 : 0.5 - 0.5 * Math.cos(2 * Math.PI * phase)
            radius: 10
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.06 + 0.08 * pulse)
            border.width: 1.5 + 1.5 * pulse
            border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                                  0.55 + 0.45 * pulse)
            OnScreen {
                id: pointedOnScreen
                item: pointed
            }
            NumberAnimation on phase {
                objectName: "homeLogPulse"
                from: 0
                to: 1
                duration: 1200
                loops: Animation.Infinite
                running: pointedOnScreen.shown && !MotionPreference.reduceMotion
            }
        }
    }
    // The row the walkthrough points at, with its outline, as the walkthrough finds it. The mark
    // is made with the pointing: a mark without a target registers nothing, yet follows its
    // ancestors and window all the same.
    Loader {
        anchors.fill: parent
        anchors.topMargin: -8 * card.zoom
        anchors.bottomMargin: -8 * card.zoom
        active: card.isPointedAt
        sourceComponent: FirstSuggestionAnchor {
            target: FirstSuggestionTargets.homeThread()
        }
    }
    Loader {
        objectName: "homeLogOpenOutline"
        anchors.fill: parent
        anchors.topMargin: -8 * card.zoom
        anchors.bottomMargin: -8 * card.zoom
        active: card.isOpen
        sourceComponent: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.07)
            border.width: 1.5
            border.color: card.tint
        }
    }
    Loader {
        objectName: "homeLogSavedTint"
        anchors.fill: parent
        anchors.topMargin: -8 * card.zoom
        anchors.bottomMargin: -8 * card.zoom
        active: card.showsSavedTint
        sourceComponent: Rectangle {
            radius: 10
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.13)
        }
    }
    Loader {
        anchors.fill: parent
        anchors.topMargin: -8 * card.zoom
        anchors.bottomMargin: -8 * card.zoom
        active: hover.hovered || card.rowHovered
        sourceComponent: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.05)
        }
    }

    // The keyboard's ring around the card that has it, made while it shows.
    Loader {
        anchors.fill: parent
        anchors.topMargin: -8 * card.zoom
        anchors.bottomMargin: -8 * card.zoom
        active: body.visualFocus
        sourceComponent: FocusRing {
            objectName: "homeLogFocusRing"
            outset: 0
            radius: 10
            shown: true
        }
    }
    // The keyboard follows the open chat through the log: when the arrows open the next card
    // while a card has the keyboard, the card opened takes it, so that what a screen reader
    // reads is the card the user sees open.
    onIsOpenChanged: {
        const focused = body.Window.activeFocusItem
        if (isOpen && focused && focused !== body
                && String(focused.objectName).startsWith("homeLogCard-"))
            body.forceActiveFocus(Qt.TabFocusReason)
    }

    AbstractButton {
        id: body
        objectName: "homeLogCard-" + card.itemId
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: column.implicitHeight + 4
        opacity: card.isInactive && !card.isOpen ? 0.45 : 1
        text: card.title
        Accessible.role: Accessible.Button
        Accessible.name: card.title
        // What the card shows of its message, as read text rather than its Markdown.
        Accessible.description: card.message !== "" ? messageText.text : ""
        Accessible.onPressAction: card.log.openThread(card.itemId)
        onClicked: card.log.openThread(card.itemId)
        // Return opens a card that has the keyboard; on the open one it is the Home's key that
        // replies.
        readonly property bool answersReturn: !card.isOpen
        Keys.onReturnPressed: card.log.openThread(card.itemId)
        Keys.onEnterPressed: card.log.openThread(card.itemId)
        ToolTip.visible: card.active && title.truncated
        ToolTip.text: card.title
        ToolTip.delay: 600
        background: Item {}
        contentItem: Item {
            implicitHeight: column.implicitHeight
            opacity: card.dimming
            SymbolImage {
                visible: !card.isMorningBrief || card.isRunning
                x: 12 + (20 * card.zoom - width) / 2
                y: 2 + title.y + (title.height - height) / 2
                name: card.isRunning ? "circle" : card.symbol
                pointSize: Theme.body * card.zoom
                color: Theme.foreground
            }
            // Made only on the morning brief's card, from its file, so that a log without one
            // does not compile the mark.
            Loader {
                active: card.isMorningBrief
                visible: !card.isRunning
                x: 12 + (20 * card.zoom - width) / 2
                y: 2 + title.y + (title.height - height) / 2
                source: active ? "qrc:/qt/qml/Torvane/Kit/MorningBriefMark.qml" : ""
                onLoaded: {
                    item.objectName = "homeLogCardBriefMark"
                    item.size = 15
                    item.rises = Qt.binding(() => card.active)
                }
            }
            Column {
                id: column
                x: card.titleInset
                y: 2
                width: parent.width - card.titleInset - 12
                spacing: 3
                Text {
                    id: title
                    objectName: "homeLogCardTitle"
                    // The title ends before a shown folder slot and, while they show, before the
                    // hover icons, which take their own room: a longer title is cut with "…",
                    // whole in the card's name and in its tooltip.
                    readonly property real iconsStart: icons.x - card.titleInset - 8
                    width: Math.max(0, Math.min(parent.width,
                                                card.folderSlotShows ? folderSlot.x - card.titleInset - 8
                                                                     : parent.width,
                                                card.active ? iconsStart : parent.width))
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.88) : Qt.rgba(0, 0, 0, 0.86)
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headline * card.zoom
                    font.weight: Font.DemiBold
                }
                // The message as one paragraph of rendered Markdown, one line (two for the
                // morning brief), not selectable: a click on it opens the thread.
                SelectableText {
                    id: messageText
                    objectName: "homeLogCardMessage"
                    visible: card.message !== ""
                    width: parent.width
                    markdown: card.log.oneParagraph(card.message)
                    isSelectable: false
                    lineLimit: card.isMorningBrief ? 2 : 1
                    opacity: 0.78
                    labelColor: Theme.foreground
                    secondaryLabelColor: Theme.secondary
                    linkColor: Theme.link
                    separatorColor: Theme.separator
                    font: HomeFonts.font("body", card.zoom)
                    Accessible.ignored: true
                }
            }
        }
    }

    // Dragged towards the folder sidebar, the card files its chat. Beneath the card, which takes
    // its clicks first.
    Loader {
        id: folderDrag
        anchors.fill: body
        z: -1
        active: card.folderDraggableSource.toString() !== "" && card.organization !== null
                && card.chatId !== ""
        source: card.folderDraggableSource
        onLoaded: {
            item.organization = Qt.binding(() => card.organization)
            item.chatID = Qt.binding(() => card.chatId)
            item.title = Qt.binding(() => card.title)
        }
    }

    // The chat's folder, or the folder proposed for it, right after the title and never under
    // the hover icons. Made only while it can show: while the card is pointed at, while a folder
    // is proposed for the chat, or while the chat glows after a filing; the slot itself decides
    // the rest.
    Loader {
        id: folderSlot
        objectName: "homeLogFolderSlot"
        active: card.folderSlotSource.toString() !== "" && card.organization !== null
                && card.chatId !== ""
                && (card.active || card.suggestedFolderId !== ""
                    || card.organization.justFiledChat === card.chatId)
        source: card.folderSlotSource
        readonly property real after: card.titleInset + title.implicitWidth + 8
        readonly property real before: (card.active ? icons.x - 12 : card.width - 12)
        x: Math.max(card.titleInset, Math.min(before - width, after))
        y: 2 + title.y + (title.height - height) / 2
        onLoaded: {
            item.organization = Qt.binding(() => card.organization)
            item.chatID = Qt.binding(() => card.chatId)
            item.suggestedFolderID = Qt.binding(() => card.suggestedFolderId)
            item.active = Qt.binding(() => card.active)
            item.threadPaneShows = Qt.binding(() => card.threadPaneShows)
            item.zoom = Qt.binding(() => card.zoom)
        }
    }

    // The hover icons are made while they show, and kept while the menu of one is open, which
    // the pointer leaves the card for: the log makes a card for every row in view, and each
    // card's icons are three controls.
    Loader {
        id: icons
        objectName: "homeLogActionIcons"
        // Told by the icons rather than read from them: a binding on the item would run again
        // as it goes, within its own change.
        property bool menuOpen: false
        active: card.active || menuOpen
        visible: card.active
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 2 + title.y + (title.height - height) / 2
        sourceComponent: HomeLogActionIcons {
            log: card.log
            itemId: card.itemId
            zoom: card.zoom
            onDeleteRequested: deletion.ask()
            onMenuOpenChanged: icons.menuOpen = menuOpen
        }
    }
    // Their access look-up starts with the card, so that the icons show its answer when they
    // appear.
    Component.onCompleted: log.prepareAccess(itemId)
    onItemIdChanged: log.prepareAccess(itemId)

    HoverHandler { id: hover }

    // The thread's delete confirmation: it stays while the deletion runs and, when the thread
    // cannot be deleted, with the error beside its buttons.
    HomeLogDeletion {
        id: deletion
        log: card.log
        itemId: card.itemId
        onAskingChanged: asking ? confirm.open() : confirm.close()
    }
    // The confirmation is made when it is first asked for, not with every card. Named by its
    // file, its type (and the dialog's) is read then too rather than with the log's cards.
    Loader {
        id: confirm
        function open() {
            if (!item)
                setSource(Qt.resolvedUrl("HomeLogDeleteQuestion.qml"),
                          {log: card.log, deletion: deletion})
            item.open()
        }
        function close() {
            if (item)
                item.close()
        }
    }
}
