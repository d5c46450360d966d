import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Messages
import Torvane.Home

// The thread pane's header: the open item's title, and the close button. It is empty while
// nothing is open. It starts 76 points in when the thread pane lies over the log under the
// window's buttons and no sidebar lies there.
Item {
    id: toolbar

    property var model: null
    property var organization: null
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

        Label {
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
