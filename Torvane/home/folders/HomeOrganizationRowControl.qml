import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The chat's folder on its Home row: a capsule with the folder's glyph and name ("Other" for
// none) and a chevron, compact the glyph alone, that opens the folder menu for the chat. Right
// after the chat is filed from its row it glows in the accent colour for 1.4 s, fading over
// 0.25 s. The menu is made when it first opens and then kept: a row's folder is mostly read,
// not changed, and the menu's "Other" icon is an image file, whose first load maps every image
// format plugin of the toolkit.
AbstractButton {
    id: control

    required property HomeFolderRowSlot slot
    property real zoom: 1
    // Null until the menu first opens.
    readonly property Menu menu: menuSlot.item

    objectName: "folderRowControl"
    implicitHeight: 18 * zoom
    implicitWidth: content.implicitWidth + (slot.collapsed ? 8 : 12)
    padding: 0
    // A click leaves the keyboard where it was; Tab reaches it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        outset: 0
        shown: control.visualFocus
    }
    text: slot.folderName
    ControlRole.role: Accessible.ButtonMenu
    Accessible.name: "Move to folder: " + slot.folderName
    Accessible.onPressAction: openMenu()
    onClicked: openMenu()
    ToolTip.visible: hovered && !(menu && menu.visible)
    ToolTip.text: "Move to folder"
    ToolTip.delay: 500

    function openMenu() {
        menuSlot.active = true
        menu.popup(control, 0, control.height)
    }

    background: Rectangle {
        radius: height / 2
        color: control.slot.flashing
               ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
               : Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b,
                         control.hovered ? 0.12 : 0.07)
        Behavior on color {
            enabled: !MotionPreference.reduceMotion
            ColorAnimation { duration: 250; easing.type: Easing.OutCubic }
        }
    }
    contentItem: Item {
        RowLayout {
            id: content
            anchors.centerIn: parent
            spacing: 4
            HomeFolderIcon {
                organization: control.slot.organization
                hasFolder: control.slot.folderColor >= 0
                colorIndex: Math.max(0, control.slot.folderColor)
                pointSize: Theme.subheadline * control.zoom
                Layout.preferredWidth: 13 * control.zoom
            }
            Text {
                visible: !control.slot.collapsed
                text: control.slot.folderName
                textFormat: Text.PlainText
                maximumLineCount: 1
                color: Theme.foreground
                font: HomeFonts.font("subheadline", control.zoom)
            }
            SymbolImage {
                visible: !control.slot.collapsed
                name: "chevron.down"
                pointSize: 7 * control.zoom
                color: Theme.secondary
                Accessible.ignored: true
            }
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    Loader {
        id: menuSlot
        active: false
        sourceComponent: Menu {
            id: menu
            objectName: "folderRowMenu"
            HomeFolderMenuItems {
                menu: menu
                organization: control.slot.organization
                chatID: control.slot.chatID
                flashes: true
            }
        }
    }
}
