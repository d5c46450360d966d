import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// An outlined pill around what it proposes, with a check mark that accepts and a cross that
// declines; compact, it is the target alone with tighter padding and no buttons. It has no fill:
// a one-point outline in the secondary colour at half opacity, 18 × zoom high.
Item {
    id: pill

    // Text before the target, and a "?" after it; none for a folder.
    property string lead
    property bool collapsed: false
    property real zoom: 1
    // What the pill proposes.
    default property alias target: targetRow.data
    readonly property alias acceptButton: acceptButton
    readonly property alias declineButton: declineButton
    readonly property alias hovered: pillHover.hovered

    signal accepted()
    signal declined()

    implicitHeight: 18 * zoom
    implicitWidth: row.implicitWidth + (collapsed ? 8 : 9)

    HoverHandler { id: pillHover }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b,
                              Theme.secondary.a * 0.5)
    }
    RowLayout {
        id: row
        x: pill.collapsed ? 4 : 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Text {
            visible: pill.lead !== ""
            text: pill.lead + " "
            textFormat: Text.PlainText
            color: Theme.secondary
            font: HomeFonts.font("subheadline", pill.zoom)
        }
        RowLayout {
            id: targetRow
            spacing: 4
        }
        Text {
            visible: pill.lead !== ""
            text: "?"
            textFormat: Text.PlainText
            color: Theme.secondary
            font: HomeFonts.font("subheadline", pill.zoom)
        }
        HomePillButton {
            id: acceptButton
            objectName: "folderSuggestionAccept"
            visible: !pill.collapsed
            Layout.leftMargin: 6
            symbol: "checkmark"
            accent: true
            help: "Accept"
            zoom: pill.zoom
            onClicked: pill.accepted()
        }
        HomePillButton {
            id: declineButton
            objectName: "folderSuggestionDecline"
            visible: !pill.collapsed
            Layout.leftMargin: 1
            symbol: "xmark"
            help: "Not this"
            zoom: pill.zoom
            onClicked: pill.declined()
        }
    }
}
