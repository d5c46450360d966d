import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// The log pane's header: the folder sidebar toggle and the title of what the log shows (both
// only while folders are on), the search bar, "Send feedback" and "Settings". It starts 76
// points in, under the window's buttons, unless the sidebar lies there.
Item {
    id: toolbar

    property var model: null
    property var organization: null
    property real zoom: 1
    // The id of the latest request to focus the search box.
    property string searchFocusRequest
    // The folder glyph of the folder views, lent by the window like its other folder pieces.
    property url folderIconSource: ""
    readonly property alias toolbarState: bar
    readonly property alias searchField: search

    signal settingsRequested()

    implicitHeight: 52 * zoom

    HomeListToolbarState {
        id: bar
        model: toolbar.model
        organization: toolbar.organization
        zoom: toolbar.zoom
        onSettingsRequested: toolbar.settingsRequested()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: bar.leadingInset
        anchors.rightMargin: 8
        spacing: 8

        // What the row holds beside the search field at the least: the items shown at their
        // least widths and the spacing between them.
        readonly property real othersLeast:
            (toggle.visible ? toggle.implicitWidth + spacing : 0)
            + (titleBlock.visible ? titleBlock.Layout.minimumWidth + titleBlock.Layout.rightMargin
                                    + spacing : 0)
            + feedback.implicitWidth + settingsButton.implicitWidth + 2 * spacing

        HomeToolbarButton {
            id: toggle
            objectName: "toggleFolders"
            visible: bar.foldersOn
            systemName: "sidebar.left"
            text: bar.toggleTitle
            zoom: toolbar.zoom
            enabled: bar.roomForSidebar
            onClicked: bar.toggleSidebar()
            ToolTip.visible: hovered
            ToolTip.text: bar.toggleTooltip
        }
        Shortcut {
            sequence: "Ctrl+Meta+S"
            enabled: bar.foldersOn && bar.roomForSidebar
            onActivated: bar.toggleSidebar()
        }
        // The title block: the folder's icon while the log shows one folder, the title, and the
        // folder's description, which opens its prompt. The title gives way before the search
        // field does: it shrinks, cut with "…" and whole in its tooltip, down to a few letters;
        // the field keeps room for a query.
        RowLayout {
            id: titleBlock
            objectName: "listTitleBlock"
            visible: bar.foldersOn
            Layout.rightMargin: 4
            // Its whole width while there is room; the search field takes the rest. The layout
            // gives whole pixels and rounds down: a text's fractional width rounded down would cut
            // the title's last letter, so the widths here are rounded up.
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: Math.min(Math.ceil(implicitWidth),
                                          56 * toolbar.zoom + (folderIcon.visible ? folderIcon.width + 6 : 0))
            spacing: 6
            Loader {
                id: folderIcon
                objectName: "listFolderIcon"
                visible: bar.scopesFolder && status === Loader.Ready
                Layout.alignment: Qt.AlignVCenter
                Component.onCompleted: setSource(toolbar.folderIconSource, {
                    "organization": Qt.binding(() => toolbar.organization),
                    "hasFolder": Qt.binding(() => bar.hasFolder),
                    "colorIndex": Qt.binding(() => bar.folderColor),
                    "pointSize": Qt.binding(() => Theme.headline * toolbar.zoom)
                })
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                Text {
                    objectName: "listTitle"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: bar.shownName
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headline * toolbar.zoom
                    font.weight: Font.DemiBold
                    color: Theme.foreground
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    ToolTip.visible: titleHover.hovered && truncated
                    ToolTip.text: text
                    ToolTip.delay: 600
                    HoverHandler { id: titleHover }
                }
                AbstractButton {
                    id: description
                    objectName: "folderDescription"
                    hoverEnabled: true
                    visible: bar.folderDescription !== ""
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.min(Math.ceil(implicitWidth), 280 * toolbar.zoom)
                    text: bar.folderDescription
                    padding: 0
                    background: Item {}
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption * toolbar.zoom
                    // The folder's words come from the host: drawn as plain text.
                    contentItem: ControlText {
                        color: Theme.secondary
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: bar.describeFolder()
                    onClicked: bar.describeFolder()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    // The whole description, below it and from its leading edge.
                    MessageTooltipPresenter {
                        text: description.text
                        hovered: description.hovered
                        edge: Qt.BottomEdge
                        alignment: Qt.AlignLeft
                        maxWidth: 320
                    }
                }
            }
        }
        Rectangle {
            objectName: "searchBar"
            Layout.fillWidth: true
            // Room for a query, 200 × zoom, wherever the toolbar has it beside the others; in a
            // narrower one (the log at its least width beside an open thread) the field gives
            // up what the buttons need, down to room for its Filters button, so that no button
            // runs out of the toolbar under the thread pane.
            Layout.minimumWidth: Math.min(200 * toolbar.zoom,
                                          Math.max(100 * toolbar.zoom, row.width - row.othersLeast))
            Layout.preferredHeight: 36 * toolbar.zoom
            radius: 20 * toolbar.zoom
            color: Theme.field
            border.width: 0.5
            border.color: Theme.separator
            HomeSearchField {
                id: search
                anchors.fill: parent
                anchors.leftMargin: 14 * toolbar.zoom
                anchors.rightMargin: 14 * toolbar.zoom
                model: toolbar.model
                organization: toolbar.organization
                scopeName: bar.searchScopeName
                focusRequest: toolbar.searchFocusRequest
                zoom: toolbar.zoom
            }
        }
        HomeToolbarButton {
            id: feedback
            objectName: "sendFeedback"
            systemName: "exclamationmark.bubble"
            text: "Send feedback"
            zoom: toolbar.zoom
            onClicked: bar.sendFeedback()
            ToolTip.visible: hovered
            ToolTip.text: text
        }
        HomeToolbarButton {
            id: settingsButton
            objectName: "settings"
            systemName: "gearshape"
            text: "Settings"
            zoom: toolbar.zoom
            onClicked: bar.openSettings()
            ToolTip.visible: hovered
            ToolTip.text: text
        }
    }
}
