import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The open chat's folder in the chat toolbar: a 36 × zoom circle of the theme's translucent fill
// with a hairline (X11 has no glass material) holding the chat's folder glyph, or the outline
// folder for a chat in no folder; under the pointer it widens to a capsule with the folder's name
// (or "Other") and a chevron. A click opens the chat's folder menu. It is absent while folders
// are off.
AbstractButton {
    id: button

    // The folder model.
    property QtObject organization: null
    property string chatID
    property real zoom: 1
    readonly property HomeOrganizationPaneButtonState paneState: HomeOrganizationPaneButtonState {
        id: shown
        organization: button.organization
        chatID: button.chatID
    }
    readonly property alias menu: menu
    readonly property bool widened: hovered || menu.opened
    // Folders are on: the button is there.
    readonly property bool present: paneState.shown

    objectName: "folderPaneButton"
    visible: button.present
    text: "Folder"
    implicitWidth: present ? Math.max(36 * zoom, label.implicitWidth + leftPadding + rightPadding) : 0
    implicitHeight: 36 * zoom
    padding: 0
    leftPadding: widened ? 12 : 0
    rightPadding: widened ? 12 : 0
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        outset: 0
        shown: button.visualFocus
    }
    hoverEnabled: true
    ControlRole.role: Accessible.ButtonMenu
    Accessible.name: text
    Accessible.description: shown.folderName
    Accessible.onPressAction: button.clicked()
    onClicked: menu.opened ? menu.close() : menu.popup(button, 0, button.height + 4)

    Behavior on implicitWidth {
        NumberAnimation {
            duration: MotionPreference.reduceMotion ? 0 : 200
            easing.type: Easing.OutCubic
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Theme.controlBackground
        border.width: 0.5
        border.color: Theme.separator
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.contrast
            opacity: button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }
    }
    contentItem: Item {
        clip: true
        RowLayout {
            id: label
            objectName: "folderPaneButtonLabel"
            anchors.centerIn: parent
            spacing: 6
            Item {
                Layout.preferredWidth: glyph.implicitWidth
                Layout.preferredHeight: glyph.implicitHeight
                HomeFolderIcon {
                    id: glyph
                    objectName: "folderPaneButtonGlyph"
                    anchors.centerIn: parent
                    organization: button.organization
                    hasFolder: shown.hasFolder
                    colorIndex: shown.colorIndex
                    // A chat in no folder shows the outline folder.
                    name: shown.hasFolder ? "folder.fill" : "folder"
                    pointSize: Theme.title3 * button.zoom
                }
            }
            RowLayout {
                objectName: "folderPaneButtonName"
                visible: button.widened
                opacity: visible ? 1 : 0
                spacing: 4
                Behavior on opacity {
                    NumberAnimation { duration: MotionPreference.reduceMotion ? 0 : 150 }
                }
                Text {
                    text: shown.folderName
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    color: Theme.foreground
                    font: button.font
                }
                SymbolImage {
                    name: "chevron.down"
                    pointSize: 9 * button.zoom
                    color: Theme.secondary
                }
            }
        }
    }
    // The pointing hand from an area that takes no button and no hover: not a HoverHandler, which
    // this Qt keeps on a list while the pointer rests anywhere in the window (see
    // MessageRowHoverTracking).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
    MessageTooltipPresenter {
        text: button.text
        hovered: button.hovered && !menu.opened
        edge: Qt.BottomEdge
    }

    Menu {
        id: menu
        objectName: "folderPaneMenu"
        HomeFolderMenuItems {
            menu: menu
            organization: button.organization
            chatID: button.chatID
            flashes: false
        }
    }
}
