import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings

// The whole content of the Settings window: the sidebar with its search field and its list of
// tabs (or of search results while a search is typed), and the detail column with the selected
// tab's page or the developer page pushed over it. Pages come from SettingsPages; a chosen
// result scrolls its row (the item named after its anchor, "<anchor>Section") to the top of the
// page and the page lights its header while `hub.highlight` names it.
Item {
    id: root
    objectName: "settingsHub"
    required property SettingsContext context
    // The app session, handed to every page.
    property QtObject session
    readonly property SettingsHub hub: hubState
    // The page of the selected tab, once made.
    readonly property Item page: pageLoader.item

    SettingsHub {
        id: hubState
        context: root.context
    }

    Connections {
        target: hubState
        function onScrollRequested(anchor) { root.scrollTo(anchor) }
    }

    // The first item below `item` whose objectName is `name`, depth first.
    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function scrollTo(anchor) {
        var target = findNamed(pageLoader.item, anchor + "Section")
        if (!target)
            return
        var flick = target.parent
        while (flick && !(flick instanceof Flickable))
            flick = flick.parent
        if (!flick)
            return
        var y = target.mapToItem(flick.contentItem, 0, 0).y
        var limit = Math.max(0, flick.contentHeight - flick.height)
        scrollAnimation.target = flick
        scrollAnimation.to = Math.max(0, Math.min(y, limit))
        scrollAnimation.restart()
    }

    NumberAnimation {
        id: scrollAnimation
        property: "contentY"
        duration: 250
        easing.type: Easing.InOutQuad
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- sidebar ----
        Rectangle {
            Layout.fillHeight: true
            Layout.minimumWidth: 170
            Layout.preferredWidth: 190
            Layout.maximumWidth: 240
            color: Theme.controlBackground

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8

                TextField {
                    id: searchField
                    objectName: "settingsSearch"
                    Layout.fillWidth: true
                    placeholderText: "Search"
                    text: hubState.query
                    font.pixelSize: Theme.body
                    Accessible.name: "Search"
                    onTextEdited: hubState.query = text
                    onAccepted: hubState.submit()
                }

                ColumnLayout {
                    id: tabList
                    objectName: "tabList"
                    Layout.fillWidth: true
                    visible: !hubState.searching
                    spacing: 2
                    Accessible.role: Accessible.List
                    Accessible.name: "Settings"
                    Repeater {
                        model: hubState.tabs
                        delegate: SettingsRow {
                            required property var modelData
                            objectName: "tab_" + modelData.key
                            Layout.fillWidth: true
                            title: modelData.title
                            symbol: modelData.icon
                            selected: hubState.tab === modelData.key
                            onClicked: hubState.tab = modelData.key
                        }
                    }
                }
                // Holds the tabs at the top while the results are hidden.
                Item {
                    Layout.fillHeight: true
                    visible: !hubState.searching
                }

                Flickable {
                    objectName: "resultList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: hubState.searching && hubState.resultCount > 0
                    clip: true
                    contentHeight: resultColumn.implicitHeight
                    Accessible.role: Accessible.List
                    Accessible.name: "Search results"
                    ColumnLayout {
                        id: resultColumn
                        width: parent.width
                        spacing: 2
                        Repeater {
                            model: hubState.results
                            delegate: ColumnLayout {
                                id: section
                                required property var modelData
                                objectName: "results_" + modelData.tab
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.topMargin: 6
                                    text: section.modelData.title
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.caption
                                    font.weight: Font.DemiBold
                                    color: Theme.secondary
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: text
                                }
                                Repeater {
                                    model: section.modelData.items
                                    delegate: SettingsRow {
                                        required property var modelData
                                        objectName: "result_" + modelData.title
                                        Layout.fillWidth: true
                                        title: modelData.title
                                        selected: hubState.result === modelData.title
                                        onClicked: hubState.choose(modelData.title)
                                    }
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "noResults"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: hubState.searching && hubState.resultCount === 0
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    text: "No Results for \u201c" + hubState.query + "\u201d"
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.separator
        }

        // ---- detail column ----
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                objectName: "settingsToolbar"
                Layout.fillWidth: true
                Layout.margins: 10
                spacing: 8
                Button {
                    objectName: "backButton"
                    visible: hubState.path.length > 0
                    text: "Back"
                    icon.name: "go-previous"
                    flat: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Back"
                    Accessible.name: "Back"
                    Accessible.onPressAction: clicked()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    onClicked: hubState.back()
                }
                Text {
                    objectName: "settingsTitle"
                    Layout.fillWidth: true
                    text: detailLoader.item && detailLoader.item.title !== undefined
                          && detailLoader.item.title !== "" && hubState.path.length > 0
                          ? detailLoader.item.title : hubState.navigationTitle
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.title3
                    font.weight: Font.DemiBold
                    color: Theme.foreground
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Button {
                    objectName: "refreshPermissions"
                    visible: hubState.tab === "access" && hubState.path.length === 0
                    text: "Refresh permissions"
                    icon.name: "view-refresh"
                    flat: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Refresh permissions"
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    onClicked: root.context.act("SettingsHubView.refresh_permissions", {},
                                                function() { root.session.permissions.refresh() })
                }
                // The pushed page's own toolbar buttons.
                Loader {
                    objectName: "detailActions"
                    active: hubState.path.length > 0 && detailLoader.item !== null
                            && detailLoader.item.actions !== undefined
                    sourceComponent: active ? detailLoader.item.actions : null
                }
            }

            Loader {
                id: pageLoader
                objectName: "pageLoader"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: hubState.path.length === 0
                readonly property url page: SettingsPages.page(hubState.tab)
                // Made on the next turn, so the press that chose the tab (a click, or an
                // assistive program's action) is answered before the page is built.
                onPageChanged: Qt.callLater(load)
                Component.onCompleted: load()
                function load() {
                    setSource(page, {"session": root.session, "hub": hubState})
                }
            }

            Loader {
                id: detailLoader
                objectName: "detailLoader"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: hubState.path.length > 0
                readonly property string destination: hubState.path.length > 0
                    ? hubState.path[hubState.path.length - 1] : ""
                onDestinationChanged: Qt.callLater(load)
                function load() {
                    if (destination === "")
                        setSource("")
                    else
                        setSource(SettingsPages.destinationPage(destination),
                                  {"session": root.session, "hub": hubState})
                }
            }
        }
    }
}
