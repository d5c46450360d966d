import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Sharing
import Torvane.Home

// The actions around one message of a chat thread, laid over the message's row: while the
// pointer rests on a message that starts its group and is not still being worked on, its hover
// icons at the trailing end of its first line ("More actions" with the message's menu, share,
// feedback, and for the thread's suggestion its save, run and dismiss); the same menu on a right
// click and as the row's accessibility press; the error of the last failed action under it; the
// confirmation of a deletion; under the thread's current suggestion message, how its suggestion
// ended and the access notice while access is missing; and, for a suggestion message whose
// suggestion was dismissed or ran out, the one-line inactive form in place of the message, which
// expands to the suggestion's text.
// What shows and what each action does is decided by `rules`.
Item {
    id: actions

    property HomeModel home: null
    property string itemId
    // The thread's row it decorates (a ChatMessageView), which gives the values below unless
    // they are set directly.
    property var message: null
    // The revision of the suggestion the message shows, -1 for none.
    property int suggestionRevision: message ? message.suggestionRevision : -1
    property bool isThinking: message ? message.isThinking : false
    property bool continues: message ? message.continues : false
    property bool continued: message ? message.continued : false
    property string copyText: message ? message.copyText : ""
    property string shareId: message ? message.shareId : ""
    property string shareThrough: message ? message.shareThrough : ""
    property bool sharesChat: message ? message.sharesChat : false
    property string editId: message ? message.editId : ""
    property string messageId: message && !message.isPlaceholder ? message.messageId : ""
    property string kind: !message ? ""
                        : message.isRun ? "result"
                        : message.isUser ? "user"
                        : message.suggestionRevision >= 0 ? "suggestion" : "assistant"
    // The pointer is over the message; the list's state of its row.
    property bool hovered: message ? message.rowHovered : false
    property var cell: message ? message.cell : null
    property real zoom: message ? message.zoom : 1
    // The message's edges inside the row (the thread's rows keep 18 to each side), and the
    // middle of its first line.
    property real sideInset: message ? 18 : 0
    property real firstLineCentre: message ? message.headerCentre : 12 * zoom
    readonly property alias rules: rules
    readonly property bool stripShown: rules.stripShown && !rules.inactive
    readonly property bool inactive: rules.inactive
    // The room the suggestion's status line and the error line take under a message in the
    // regular form.
    // What the status line would say, read here so that the line is made only when it has
    // something to say (null where there is no line).
    readonly property var statusSays: rules.includesSuggestion && !rules.inactive
                                      && rules.revision >= 0
                                      ? rules.suggestionStatus(actions.itemId) : null
    readonly property bool showsStatus: !!statusSays && (statusSays.outcome !== ""
                                                         || statusSays.accessMessage !== "")
    readonly property real statusRoom: showsStatus ? status.implicitHeight + 8 : 0
    readonly property real errorRoom: statusRoom + (rules.showsError && !rules.inactive
                                                    ? errorLine.implicitHeight + 8 : 0)

    implicitHeight: rules.inactive ? inactiveForm.height + (rules.showsError ? errorLine.implicitHeight + 8 : 0)
                                   : 0

    HomeMessageActionsModel {
        id: rules
        model: actions.home
        itemId: actions.itemId
        suggestionRevision: actions.suggestionRevision
        // The thread keeps the expansion of its current suggestion message.
        threadExpansion: includesSuggestion
        isThinking: actions.isThinking
        continues: actions.continues
        continued: actions.continued
        copyText: actions.copyText
        shareId: actions.shareId
        shareThrough: actions.shareThrough
        sharesChat: actions.sharesChat
        editId: actions.editId
        messageId: actions.messageId
        kind: actions.kind
        // What a report about the message carries, from the message's thread when it gives it
        // (undefined: the message's own record).
        feedbackJSON: function() {
            return actions.message && actions.message.feedbackJSON
                    ? actions.message.feedbackJSON() : undefined
        }
        hovered: actions.hovered
        scrolling: !!(actions.cell && actions.cell.isScrolling)
        onResizing: if (actions.cell) actions.cell.willResize()
    }

    // The menu, the share sheet and the deletion's confirmation are made the first time they are
    // wanted: a thread makes this strip for every message it shows, and opens them for few.
    property HomeActionMenu menu: null
    property Dialog confirm: null
    property MessageShareSheet shareSheet: null

    readonly property string deleting: rules.deleting
    onDeletingChanged: {
        if (deleting !== "") {
            if (!confirm)
                confirm = confirmComponent.createObject(actions)
            confirm.open()
        } else if (confirm) {
            confirm.close()
        }
    }
    readonly property ChatShareModel sharing: rules.share
    onSharingChanged: {
        if (sharing && !shareSheet) {
            shareSheet = shareComponent.createObject(actions)
            shareSheet.open()
        }
    }

    function openMenu(at) {
        const entries = rules.inactive ? rules.inactiveMenu() : rules.menu()
        if (!menu) {
            if (entries.length === 0)
                return
            menu = menuComponent.createObject(actions)
        }
        // The same entries keep their items, which assistive programs may still hold.
        if (JSON.stringify(entries) !== JSON.stringify(menu.entries))
            menu.entries = entries
        if (menu.entries.length === 0)
            return
        if (at)
            menu.popup(at, 0, at.height)
        else
            menu.popup()
    }
    function choose(action) {
        if (action === "toggleexpansion")
            rules.toggleExpansion()
        else
            rules.perform(action)
    }

    // The message's menu as one press for assistive programs, and on a right click.
    Accessible.role: Accessible.Grouping
    Accessible.name: rules.inactive ? rules.inactiveLine : "Message actions"
    Accessible.onPressAction: if (!actions.isThinking) actions.openMenu()
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: !actions.isThinking
        onTapped: actions.openMenu()
    }

    // ---- the regular form: the hover icons ------------------------------------------------------
    Row {
        id: strip
        objectName: "messageStrip"
        anchors.right: parent.right
        anchors.rightMargin: actions.sideInset + 10
        y: actions.firstLineCentre - height / 2
        spacing: 12
        opacity: actions.stripShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            SpringAnimation { spring: 8; damping: 1; epsilon: 0.01 }
        }
        // Icon by icon: a change of the thread that leaves an icon as it was keeps its item.
        Repeater {
            model: rules.iconList
            delegate: HomeLogActionIcon {
                required property var model
                objectName: "messageIcon-" + (model.action !== "" ? model.action : "more")
                symbol: model.symbol
                isOn: model.isOn
                tooltip: model.tooltip
                text: model.accessibleName
                enabled: model.enabled
                zoom: actions.zoom
                onClicked: {
                    if (model.action === "")
                        actions.openMenu(this)
                    else
                        actions.choose(model.action)
                }
            }
        }
    }

    // ---- the inactive form ----------------------------------------------------------------------
    // Made only while the suggestion is inactive: a thread makes these actions for every row.
    Loader {
        id: inactiveForm
        objectName: "inactiveSuggestion"
        active: rules.inactive
        visible: active
        x: actions.sideInset
        width: parent.width - 2 * actions.sideInset
        sourceComponent: Item {
            height: inactiveColumn.implicitHeight + 12
            clip: true

            Column {
                id: inactiveColumn
                x: 12
                y: 6
                width: parent.width - 24
                Row {
                    id: head
                    width: parent.width
                    height: 24 * actions.zoom
                    spacing: 8
                    Item {
                        width: 28 * actions.zoom
                        height: parent.height
                        SymbolImage {
                            objectName: "inactiveSymbol"
                            anchors.centerIn: parent
                            name: rules.statusSymbol
                            pointSize: Theme.body * actions.zoom
                            color: rules.inactiveLabel === "Dismissed"
                                   ? Theme.secondary
                                   : Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.8)
                            Accessible.ignored: true
                        }
                    }
                    Text {
                        objectName: "inactiveLine"
                        anchors.verticalCenter: parent.verticalCenter
                        // Clear of the icons at the trailing end.
                        width: parent.width - 28 * actions.zoom - 8 - 120
                        text: rules.inactiveLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.secondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body * actions.zoom
                        font.weight: Font.Medium
                        Accessible.ignored: true
                    }
                }
                Item {
                    visible: rules.isExpanded
                    width: parent.width
                    height: expandedText.implicitHeight + 4 + 6
                    HomeMessageText {
                        id: expandedText
                        objectName: "inactiveText"
                        x: 36
                        y: 4
                        width: parent.width - 36
                        markdown: rules.inactiveText
                        zoom: actions.zoom
                        color: Theme.secondary
                    }
                }
            }

            // The whole form toggles the expansion.
            AbstractButton {
                objectName: "inactiveToggle"
                anchors.fill: parent
                text: rules.expandLabel
                background: Item {}
                Accessible.role: Accessible.Button
                Accessible.name: rules.expandLabel
                Accessible.onPressAction: rules.toggleExpansion()
                onClicked: rules.toggleExpansion()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }

            Row {
                objectName: "inactiveIcons"
                anchors.right: parent.right
                anchors.rightMargin: 10
                y: 3
                spacing: 12
                opacity: rules.stripShown ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    enabled: !MotionPreference.reduceMotion
                    SpringAnimation { spring: 8; damping: 1; epsilon: 0.01 }
                }
                HomeLogActionIcon {
                    id: inactiveMore
                    objectName: "inactiveMore"
                    visible: rules.isExpanded
                    symbol: "ellipsis"
                    tooltip: "More actions"
                    text: "More actions"
                    zoom: actions.zoom
                    onClicked: actions.openMenu(this)
                }
                HomeLogActionIcon {
                    objectName: "inactiveRun"
                    visible: rules.offersRun
                    symbol: "checkmark"
                    tooltip: rules.runLabel
                    text: rules.runLabel
                    enabled: rules.runEnabled
                    zoom: actions.zoom
                    onClicked: rules.perform("run_suggestion")
                }
                HomeLogActionIcon {
                    objectName: "inactiveExpand"
                    symbol: "chevron.down"
                    tooltip: rules.toggleName
                    text: rules.toggleName
                    rotation: rules.isExpanded ? 180 : 0
                    zoom: actions.zoom
                    onClicked: rules.toggleExpansion()
                }
            }
        }
    }

    // ---- the status line at the end of the thread's suggestion message ---------------------------
    // Made only while it has something to say.
    Loader {
        id: status
        objectName: "suggestionStatus"
        active: actions.showsStatus
        visible: active
        x: actions.sideInset + 48
        width: parent.width - x - actions.sideInset - 12
        y: parent.height - actions.errorRoom
        sourceComponent: HomeLogSuggestionStatus {
            log: rules
            itemId: actions.itemId
            zoom: actions.zoom
        }
    }

    // ---- the error of the last failed action ----------------------------------------------------
    // Made only while there is an error: a thread makes these actions for every row it shows.
    Loader {
        id: errorLine
        active: rules.showsError
        visible: active
        x: actions.sideInset + 48
        width: parent.width - x - actions.sideInset - 12
        y: parent.height - implicitHeight - 8
        sourceComponent: InlineError {
            objectName: "messageError"
            text: rules.error
            style: Theme.body
            zoom: actions.zoom
            fileID: "Torvane/HomeMessageActions"
            line: 263
        }
    }

    // ---- the message's menu and the deletion's confirmation -------------------------------------
    Component {
        id: menuComponent
        HomeActionMenu {
            objectName: "messageMenu"
            onChosen: action => actions.choose(action)
        }
    }

    Component {
        id: shareComponent
        MessageShareSheet {
            model: rules.share
            onClosed: rules.closeShare()
        }
    }

    // The deletion's confirmation: it stays while the deletion runs and, when it fails, with the
    // error beside its buttons; it goes once the message or thread is gone.
    Component {
        id: confirmComponent
        Dialog {
            id: confirm
            objectName: "messageDeleteConfirmation"
            title: rules.deletionTitle
            header: DialogTitle {
                dialog: confirm
            }
            modal: true
            parent: Overlay.overlay
            anchors.centerIn: parent
            width: Math.min(420, parent ? parent.width - 40 : 420)
            closePolicy: Popup.CloseOnEscape
            onClosed: rules.cancelDeletion()
            contentItem: Column {
                spacing: 10
                Label {
                    width: parent.width
                    text: rules.deletionDetail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                InlineError {
                    objectName: "messageDeleteError"
                    width: parent.width
                    visible: rules.deletionError !== ""
                    text: rules.deletionError
                    style: Theme.body
                    fileID: "Torvane/HomeMessageActions"
                    line: 310
                }
            }
            footer: DialogButtonBox {
                Button {
                    objectName: "confirmDelete"
                    text: "Delete"
                    DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                    enabled: !rules.deleteBusy
                    palette.buttonText: Theme.red
                    onClicked: rules.perform("confirm_delete_" + rules.deleting)
                }
                Button {
                    text: "Cancel"
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    onClicked: confirm.close()
                }
            }
        }
    }
}
