import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// The Home's search bar: a one-line field bound to the Home's search text, a clear button
// while there is text, and the Filters button with the number of filters on, which opens the
// filter popover. Escape in the field empties it and keeps the focus; a new focus request (the
// "Search" command, Ctrl+F) puts the focus into it.
Item {
    id: bar

    property var model: null
    property var organization: null
    property string scopeName
    // The id of the latest request to focus the search box.
    property string focusRequest
    property real zoom: 1
    readonly property alias searchState: search
    readonly property alias field: field

    implicitHeight: Math.max(field.implicitHeight, filters.implicitHeight)

    HomeSearchFieldState {
        id: search
        model: bar.model
        organization: bar.organization
        scopeName: bar.scopeName
    }

    // A request acts once; one pending when the field is made does not move the focus.
    property string actedRequest: focusRequest
    onFocusRequestChanged: {
        if (focusRequest !== actedRequest) {
            actedRequest = focusRequest
            if (focusRequest !== "" && bar.Window.window)
                field.forceActiveFocus()
        }
    }

    function enterResults() {
        const id = search.enterResults()
        if (id === "")
            return false
        // The first result's row, after the field in the keyboard's order.
        let next = field.nextItemInFocusChain(true)
        for (let guard = 0; next && next !== field && guard < 500; ++guard) {
            if (String(next.objectName) === "homeLogCard-" + id) {
                next.forceActiveFocus(Qt.TabFocusReason)
                break
            }
            next = next.nextItemInFocusChain(true)
        }
        return true
    }

    Row {
        anchors.fill: parent
        spacing: 6

        TextField {
            id: field
            objectName: "home-search"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (clear.visible ? clear.width + 6 : 0) - filters.width - 6
            text: search.text
            FieldPlaceholder {
                text: search.placeholder
            }
            placeholderTextColor: Theme.tertiary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title3 * bar.zoom
            background: null
            leftPadding: 0
            rightPadding: 0
            Accessible.role: Accessible.EditableText
            Accessible.name: "Search"
            Accessible.description: search.placeholder
            onTextEdited: search.text = text
            Keys.onEscapePressed: event => {
                search.text = ""
                event.accepted = true
            }
            // Down and Return go into the results: the first opens and its row takes the
            // keyboard, from where the arrows move on.
            Keys.onDownPressed: event => { event.accepted = bar.enterResults() }
            Keys.onReturnPressed: event => { event.accepted = bar.enterResults() }
            Keys.onEnterPressed: event => { event.accepted = bar.enterResults() }
        }
        AbstractButton {
            id: clear
            objectName: "clearSearch"
            visible: search.showsClear
            anchors.verticalCenter: parent.verticalCenter
            width: 22 * bar.zoom
            height: width
            text: "Clear search"
            // Clearing by a click leaves the focus where it is; Tab reaches it.
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            contentItem: SymbolImage {
                name: "xmark.circle.fill"
                pointSize: Theme.body * bar.zoom
                color: Theme.secondary
            }
            background: Item { FocusRing { shown: clear.visualFocus } }
            onClicked: search.clear()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            ToolTip.visible: hovered
            ToolTip.text: text
        }
        AbstractButton {
            id: filters
            objectName: "home-filters"
            anchors.verticalCenter: parent.verticalCenter
            readonly property color tint: search.filterCount > 0 ? Theme.accent : Theme.secondary
            implicitWidth: label.implicitWidth
            implicitHeight: label.implicitHeight + 12
            text: "Filters"
            // A click leaves the focus where it is; Tab reaches it.
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Filters"
            Accessible.description: search.filtersValue
            Accessible.onPressAction: clicked()
            background: Item { FocusRing { shown: filters.visualFocus } }
            contentItem: Row {
                id: label
                spacing: 5
                Text {
                    textFormat: Text.PlainText
                    visible: search.filterCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: search.filterCount
                    color: filters.tint
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body * bar.zoom
                    Accessible.ignored: true
                }
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "line.3.horizontal.decrease"
                    pointSize: Theme.body * bar.zoom
                    color: filters.tint
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Filters"
                    color: filters.tint
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body * bar.zoom
                    Accessible.ignored: true
                }
            }
            onClicked: search.toggleFilters()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            ToolTip.visible: hovered && !(popover.item && popover.item.visible)
            ToolTip.text: "Filter Home"

            // The popover is made when the filters first open, not with the toolbar, and kept.
            // Named by its file, its type is read then too rather than with the Home.
            Loader {
                id: popover
                property bool made: search.showsFilters
                active: made
                Connections {
                    target: search
                    function onShowsFiltersChanged() {
                        if (search.showsFilters)
                            popover.made = true
                    }
                }
                Component.onCompleted: setSource("HomeFilterPopover.qml", {parent: filters})
                onLoaded: {
                    item.model = Qt.binding(() => bar.model)
                    item.y = Qt.binding(() => filters.height)
                    item.x = Qt.binding(() => filters.width - item.width)
                    item.visible = Qt.binding(() => search.showsFilters)
                }
                Connections {
                    target: popover.item
                    function onClosed() { search.showsFilters = false }
                }
            }
        }
    }
}
