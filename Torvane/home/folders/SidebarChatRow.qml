import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders
import "SidebarRowKeys.js" as SidebarRowKeys

// One chat under its open folder or under "Other": its title on one line, indented to where the
// folder's glyph starts, 24 × zoom high; secondary until the pointer is over it or its thread is
// the open one, which also gives it an 8 % fill (5 % while hovered). A click shows the folder it
// is listed in and opens the chat; a drag files it.
AbstractButton {
    id: row

    property HomeFolderSidebarState sidebar: null
    property QtObject organization: null
    property string itemID
    property string chatID
    property string scopeKey
    property bool threadOpen: false
    property real zoom: 1

    implicitHeight: 24 * zoom
    leftPadding: 6 + 10 * zoom + 6
    rightPadding: 6
    topPadding: 0
    bottomPadding: 0
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    // Return opens the chat of a row that has the keyboard and the arrows move on; the Home's
    // keys leave them to it.
    readonly property bool answersListKeys: true
    readonly property bool isSidebarRow: true
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Keys.onUpPressed: SidebarRowKeys.moveFocus(row, false)
    Keys.onDownPressed: SidebarRowKeys.moveFocus(row, true)
    FocusRing {
        outset: 0
        shown: row.visualFocus
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: threadOpen
    onClicked: if (sidebar) sidebar.openChat(itemID, scopeKey, row.Window.window)

    background: Rectangle {
        radius: 6
        color: Theme.foreground
        opacity: row.threadOpen ? 0.08 : row.hovered ? 0.05 : 0
    }
    contentItem: ControlText {
        maximumLineCount: 1
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: row.threadOpen || row.hovered ? Theme.foreground : Theme.secondary
        font: HomeFonts.font("callout", row.zoom)
        horizontalAlignment: Text.AlignLeft
    }
    HoverHandler {
        id: pointer
        cursorShape: Qt.PointingHandCursor
    }
    // A title cut short is shown whole under the pointer, as its accessible name reads it.
    ToolTip.visible: pointer.hovered && contentItem.truncated
    ToolTip.text: text
    ToolTip.delay: 600
    HomeFolderDraggable {
        anchors.fill: parent
        organization: row.organization
        chatID: row.chatID
        allowsNoChat: true
        needsFolders: false
        title: row.text
    }
}
