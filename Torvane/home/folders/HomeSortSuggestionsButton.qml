import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// "Sort into folders": the accent capsule, 24 × zoom high, that opens the review sheet of the
// folders proposed for the chats in Other. It looks the same whether or not any are pending.
AbstractButton {
    id: button

    // The list chrome, which opens the sheet.
    property HomeOrganizationListChromeState chrome: null
    property real zoom: 1

    objectName: "sortIntoFolders"
    text: "Sort into folders"
    implicitHeight: 24 * zoom
    implicitWidth: label.implicitWidth + 16
    padding: 0
    leftPadding: 8
    rightPadding: 8
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        outset: 0
        shown: button.visualFocus
    }
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: "Review Torvane's folder for each chat in Other, and move them all at once"
    Accessible.onPressAction: button.clicked()
    onClicked: if (chrome) chrome.reviewProposals()

    background: Rectangle {
        radius: height / 2
        color: Theme.accent
        opacity: button.hovered ? 0.18 : 0.1
    }
    contentItem: ControlText {
        id: label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.accent
        font: HomeFonts.font("callout", button.zoom)
        elide: Text.ElideNone
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    MessageTooltipPresenter {
        text: button.Accessible.description
        hovered: button.hovered
        edge: Qt.BottomEdge
    }
}
