import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Home

// The Home's items as a plain list in the log pane until the day-by-day log takes its place:
// each row its log title and preview, pressed to open the thread beside it.
ListView {
    id: list

    property HomeModel home: null
    property real zoom: 1
    readonly property var sizes: HomeFonts.sizes(zoom)

    objectName: "homeList"
    clip: true
    model: list.home ? list.home.log : null
    spacing: sizes.rowGap
    leftMargin: sizes.listSides
    rightMargin: sizes.listSides
    topMargin: sizes.headingTop
    bottomMargin: sizes.afterLastRow
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: "Home"
    ScrollBar.vertical: ScrollBar {}

    delegate: ItemDelegate {
        id: row
        // The row's roles; `text` and `title` would clash with the button's own.
        required property var model
        readonly property string itemId: model.itemId
        readonly property string heading: model.logTitle !== "" ? model.logTitle : model.title
        readonly property string preview: model.text
        readonly property bool isUnread: model.isUnread
        readonly property bool selected: list.home !== null && list.home.selectedID === itemId

        objectName: "homeRow:" + itemId
        width: list.width - list.leftMargin - list.rightMargin
        padding: 6 * list.zoom
        highlighted: selected
        Accessible.role: Accessible.ListItem
        Accessible.name: heading + (preview !== "" ? ". " + preview : "")
        Accessible.selected: selected
        Accessible.onPressAction: row.clicked()
        onClicked: list.home.openThreadOf(itemId)

        background: Rectangle {
            radius: Theme.radiusSmall * list.zoom
            color: row.selected ? Theme.control : row.hovered ? Theme.field : "transparent"
        }
        contentItem: Column {
            spacing: 2 * list.zoom
            Row {
                spacing: 6 * list.zoom
                width: parent.width
                Rectangle {
                    visible: row.isUnread
                    width: 7 * list.zoom
                    height: width
                    radius: width / 2
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    width: parent.width - (row.isUnread ? 13 * list.zoom : 0)
                    text: row.heading
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.foreground
                    font: HomeFonts.font("headline", list.zoom)
                }
            }
            Text {
                visible: row.preview !== ""
                width: parent.width
                text: row.preview
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Theme.secondary
                font: HomeFonts.font("body", list.zoom)
            }
        }
    }
}
