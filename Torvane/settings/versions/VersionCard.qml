import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// The running version as an editable listing: the header, the data it starts from, each
// module's workers with their settings, the app flags, and while there are edits the footer
// with its saves. The lines are the pane's one list model; a click or a key edits the pane's
// draft. The card holds the keyboard focus for its keys (the arrows and Space, pressed or held)
// and gives them back to the window unhandled while the pane is busy.
FocusScope {
    id: card
    required property VersionsPaneModel pane
    // The scrolling view the card sits in, which brings the selected line into view.
    property Flickable flickable: null

    objectName: "versionCard"
    enabled: !pane.busy
    implicitHeight: column.implicitHeight + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.Grouping
    Accessible.name: "Version " + pane.runningName

    // The column's one width: names fill out to it, so every value starts N + 4 characters in.
    readonly property real gap: 10

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.translucentFill
    }

    // The card takes the focus each time it shows, and the pane's flag follows it.
    function takeFocus() {
        pane.focused = true
        forceActiveFocus()
    }
    onVisibleChanged: if (visible) takeFocus()
    Component.onCompleted: if (visible) takeFocus()
    onActiveFocusChanged: pane.focused = activeFocus
    Connections {
        target: card.pane
        function onFocusedChanged() {
            if (card.pane.focused && card.visible && !card.activeFocus)
                card.forceActiveFocus()
        }
        function onSelectionChanged() {
            card.reveal(card.pane.selectedIndex)
        }
    }

    Keys.onPressed: (event) => {
        if (card.pane.busy || (event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier) {
            event.accepted = false
            return
        }
        event.accepted = card.pane.key(event.key)
    }

    // Ctrl+S takes the footer's default save while the footer shows and may save.
    Shortcut {
        sequences: ["Ctrl+S"]
        enabled: card.visible && card.pane.edited && card.pane.canSave && !card.pane.busy
        onActivated: card.pane.saveShortcut()
    }

    NumberAnimation {
        id: scrolling
        target: card.flickable
        property: "contentY"
        duration: 150
        easing.type: Easing.OutCubic
    }
    function reveal(index) {
        if (index < 0 || !flickable)
            return
        const item = lines.itemAt(index)
        if (!item)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + item.height
        let target = flickable.contentY
        if (top < flickable.contentY)
            target = top
        else if (bottom > flickable.contentY + flickable.height)
            target = bottom - flickable.height
        target = Math.max(0, Math.min(target, flickable.contentHeight - flickable.height))
        if (target === flickable.contentY)
            return
        scrolling.stop()
        scrolling.to = target
        scrolling.start()
    }

    // "Where state is kept", under the Data heading's ⓘ button.
    readonly property Popup popover: dataPopover
    VersionDataPopover {
        id: dataPopover
        pane: card.pane
    }

    Column {
        id: column
        x: 8
        y: 8
        width: card.width - 16
        spacing: 0

        VersionHeader {
            pane: card.pane
            width: column.width - 16
            x: 8
        }

        Repeater {
            id: lines
            model: card.pane.lines
            onItemAdded: (index, item) => {
                if (item.whereButton)
                    dataPopover.anchorItem = item.whereButton
            }
            onItemRemoved: (index, item) => {
                if (item.whereButton && dataPopover.anchorItem === item.whereButton)
                    dataPopover.anchorItem = null
            }
            delegate: VersionCardLine {
                width: column.width
                pane: card.pane
                focusedCard: card.activeFocus
                gap: card.gap
            }
        }

        VersionCardFooter {
            pane: card.pane
            visible: card.pane.edited
            x: 8
            width: column.width - 16
        }
    }
}
