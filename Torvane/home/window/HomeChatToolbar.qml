import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing
import Torvane.Home

// The thread pane's header: the open item's title, "Share chat" for a chat the host knows, and
// the close button. It is empty while nothing is open. It starts 76 points in when the thread pane lies over the log under the
// window's buttons and no sidebar lies there.
Item {
    id: toolbar

    property var model: null
    // The chat model, which makes the share models.
    property var chats: null
    property var organization: null
    // The open chat's folder button, placed before "Share chat" (none without folders).
    property url folderPaneButtonSource: ""
    property real zoom: 1
    property real splitWidth: 0
    property bool appearsActive: true
    readonly property alias toolbarState: bar

    implicitHeight: 52 * zoom

    HomeChatToolbarState {
        id: bar
        model: toolbar.model
        organization: toolbar.organization
        zoom: toolbar.zoom
        splitWidth: toolbar.splitWidth
    }

    RowLayout {
        visible: bar.hasTitle
        anchors.fill: parent
        anchors.leftMargin: bar.leadingInset + 8
        anchors.rightMargin: 8
        spacing: 8

        Text {
            objectName: "chat-title"
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline * toolbar.zoom
            font.weight: Font.DemiBold
            color: toolbar.appearsActive ? Theme.foreground : Theme.tertiary
            Accessible.role: Accessible.Heading
            Accessible.name: text
            ToolTip.visible: titleHover.hovered && truncated
            ToolTip.text: text
            HoverHandler { id: titleHover }
        }
        Loader {
            objectName: "folderPaneButtonSlot"
            active: bar.chatID !== "" && toolbar.folderPaneButtonSource.toString() !== ""
                    && toolbar.organization !== null
            // The button's own rule (folders on), not its visibility, which follows the slot's.
            visible: item !== null && item.present === true
            source: toolbar.folderPaneButtonSource
            onLoaded: {
                item.organization = Qt.binding(() => toolbar.organization)
                item.chatID = Qt.binding(() => bar.chatID)
                item.zoom = Qt.binding(() => toolbar.zoom)
            }
        }
        ChatShareButton {
            visible: bar.chatID !== "" && toolbar.chats !== null
            chats: toolbar.chats
            chatID: bar.chatID
            author: bar.author
            zoom: toolbar.zoom
        }
        HomeToolbarButton {
            objectName: "closeChat"
            systemName: "xmark"
            text: "Close chat"
            zoom: toolbar.zoom
            onClicked: bar.closeChat()
            ToolTip.visible: hovered
            ToolTip.text: text
        }
    }
}
