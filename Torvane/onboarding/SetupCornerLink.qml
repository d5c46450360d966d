import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A small link at the trailing end of a setup page's button row (the privacy link, "Skip for
// now"): plain, in the secondary colour, with the pointing hand; its trailing edge sits
// `privacyLinkTrailing` points from the page's edge and it is raised `privacyLinkRaise`.
AbstractButton {
    id: link

    property SetupSpacing setupSpacing: SetupSpacing {}
    // An icon of the app's table before the text; none when empty.
    property string symbol

    anchors.right: parent ? parent.right : undefined
    anchors.rightMargin: setupSpacing.privacyLinkTrailing - setupSpacing.sideInset
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    anchors.verticalCenterOffset: -setupSpacing.privacyLinkRaise
    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: link.clicked()

    contentItem: Row {
        spacing: 5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: link.symbol !== ""
            name: link.symbol
            pointSize: Theme.body
            color: label.color
            Accessible.ignored: true
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            textFormat: Text.PlainText
            color: link.hovered ? Theme.foreground : Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        color: "transparent"
        radius: 3
        border.width: link.visualFocus ? 1 : 0
        border.color: Theme.accent
    }
    HoverHandler {
        enabled: link.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
