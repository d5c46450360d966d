import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// One row of the sidebar: a tab with its symbol, or a search result.
ItemDelegate {
    id: row
    property string title
    property string symbol
    property bool selected: false

    implicitHeight: 28
    padding: 6
    highlighted: selected
    // An item delegate takes no keyboard of its own; these rows are the only way to the pages
    // and the search results, so Tab reaches them and Space opens the one it is on. A click
    // leaves the keyboard where it was.
    focusPolicy: Qt.TabFocus
    text: title
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: selected
    Accessible.onPressAction: row.clicked()
    HoverHandler {
        id: pointer
        cursorShape: Qt.PointingHandCursor
    }
    background: Rectangle {
        radius: Theme.radiusSmall
        color: row.selected ? Theme.accent : row.hovered ? Theme.control : "transparent"
        FocusRing {
            objectName: "settingsRowFocusRing"
            shown: row.visualFocus
            besideAccent: row.selected
            radius: parent.radius + apart
        }
    }
    contentItem: RowLayout {
        spacing: 8
        SymbolImage {
            visible: row.symbol !== ""
            name: row.symbol
            pointSize: Theme.body
            color: row.selected ? Theme.onAccent : Theme.foreground
            Accessible.ignored: true
        }
        Label {
            objectName: "settingsRowTitle"
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.body
            color: row.selected ? Theme.onAccent : Theme.foreground
            Accessible.ignored: true
            // A title cut short is shown whole under the pointer, as the row's name reads it.
            ToolTip.visible: pointer.hovered && truncated
            ToolTip.text: text
            ToolTip.delay: 600
        }
    }
}
