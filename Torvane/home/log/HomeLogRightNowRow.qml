import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages
import Torvane.Home

// One just-in-time suggestion as a log row: a circle, its title and one line of its message
// fading out before the run and dismiss icons, the whole row opening it. It does nothing itself:
// each choice goes through the log, which reports it and hands it to the owner's `choose`.
Item {
    id: row

    required property HomeLog log
    property string suggestionId
    property string title
    property string message
    // The space below the row at zoom 1; negative for the log's row gap.
    property real gap: -1
    property real zoom: 1
    signal choose(string action)

    readonly property real reserve: 36 * zoom + 11
    implicitHeight: card.implicitHeight + (gap >= 0 ? gap : 17) * zoom

    Connections {
        target: row.log
        function onRightNowChosen(id, action) {
            if (id === row.suggestionId)
                row.choose(action)
        }
    }

    Rectangle {
        objectName: "rightNowFill"
        x: 0
        y: -8 * row.zoom
        width: card.width
        height: card.height + 16 * row.zoom
        radius: 10
        visible: hover.hovered
        color: Qt.rgba(1, 1, 1, 0.05)
    }

    AbstractButton {
        id: card
        objectName: "rightNowRow"
        width: parent.width
        implicitHeight: column.implicitHeight + 4
        text: row.title
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        Accessible.description: row.message !== "" ? messageText.text : ""
        Accessible.onPressAction: row.log.pickRightNow(row.suggestionId, "open")
        onClicked: row.log.pickRightNow(row.suggestionId, "open")
        background: Item {}
        contentItem: Item {
            implicitHeight: column.implicitHeight
            SymbolImage {
                x: 12 + (20 * row.zoom - width) / 2
                y: 2 + (titleText.height - height) / 2
                name: "circle"
                pointSize: Theme.body * row.zoom
                color: Theme.foreground
            }
            Column {
                id: column
                x: 20 * row.zoom + 12 + 10
                y: 2
                width: parent.width - x - 12 - row.reserve
                spacing: 3
                Text {
                    id: titleText
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headline * row.zoom
                    font.weight: Font.DemiBold
                }
                // One paragraph of the message, rendered, on one line.
                SelectableText {
                    id: messageText
                    objectName: "rightNowMessage"
                    visible: row.message !== ""
                    width: parent.width
                    markdown: row.log.oneParagraph(row.message)
                    isSelectable: false
                    lineLimit: 1
                    labelColor: Theme.foreground
                    secondaryLabelColor: Theme.secondary
                    linkColor: Theme.link
                    separatorColor: Theme.separator
                    font: HomeFonts.font("body", row.zoom)
                    Accessible.ignored: true
                }
            }
        }
    }

    Row {
        anchors.right: card.right
        anchors.rightMargin: 12
        y: 2 + (titleText.height - height) / 2
        spacing: 12
        HomeLogActionIcon {
            objectName: "rightNowRun"
            symbol: "checkmark"
            tooltip: "Run suggestion"
            text: "Run suggestion"
            zoom: row.zoom
            onClicked: row.log.pickRightNow(row.suggestionId, "run")
        }
        HomeLogActionIcon {
            objectName: "rightNowDismiss"
            symbol: "xmark"
            tooltip: "Dismiss"
            text: "Dismiss suggestion"
            zoom: row.zoom
            onClicked: row.log.pickRightNow(row.suggestionId, "dismiss")
        }
    }

    HoverHandler { id: hover }
}
