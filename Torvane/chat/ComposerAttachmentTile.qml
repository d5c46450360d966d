import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Torvane.Kit
import Torvane.Chat

// One attached file: an image's thumbnail in a square, or the file's name and detail. A click
// asks the strip to preview the file; its menu opens the file (through the app's link rule: a
// file being attached opens in its default application when it is a document that runs nothing,
// a sent message's file as any link to it does) or shows it in the file manager. A file that is
// gone takes no click and its menu is empty. The remove button shows under the pointer and
// always answers the accessibility bus, also for a file that is gone.
Rectangle {
    id: tile

    property string tileId: ""
    property string filePath: ""
    property string fileName: ""
    property string fileDetail: ""
    // The desktop's icon for the file's type (a freedesktop icon name).
    property string fileIcon: ""
    property bool image: false
    property bool present: true
    property real size: 56
    property real zoom: 1
    property bool removable: false
    readonly property bool imageTile: image && present

    signal remove()
    signal preview()

    implicitWidth: imageTile ? size : Math.min(220, fileRow.implicitWidth)
    implicitHeight: size
    radius: 12 * size / 56
    color: imageTile ? Theme.controlBackground : Qt.rgba(Theme.controlBackground.r, Theme.controlBackground.g, Theme.controlBackground.b, 0.6)
    border.color: Theme.separator
    border.width: 1
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: fileName
    Accessible.description: fileDetail
    Accessible.onPressAction: open()
    ToolTip.visible: hover.hovered
    ToolTip.text: fileName
    // Tab reaches the tile: Return or Space previews it, and the Menu key or Shift+F10 opens its
    // menu under it, as the desktop's other apps open a focused item's menu.
    activeFocusOnTab: true
    Keys.onReturnPressed: open()
    Keys.onEnterPressed: open()
    Keys.onSpacePressed: open()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true
            openMenu()
        }
    }

    function open() {
        if (present) {
            tile.preview()
        }
    }
    // From the keyboard: under the tile, from its leading edge.
    function openMenu() {
        if (present) {
            menu.popup(tile, 0, tile.height)
        }
    }

    HoverHandler {
        id: hover
        cursorShape: tile.present ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: tile.present
        onTapped: tile.open()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: tile.present
        onTapped: menu.popup()
    }

    FocusRing {
        objectName: "tileFocusRing"
        // Inside the tile's edge: the tile cuts what lies outside it.
        outset: 0
        radius: tile.radius
        shown: tile.activeFocus
    }

    AppMenu {
        id: menu
        objectName: "tileMenu"
        MenuCommand {
            objectName: "tileOpen"
            text: "Open"
            Accessible.name: text
            Accessible.onPressAction: {
                menu.close()
                triggered()
            }
            onTriggered: MessageKit.openFile(tile.filePath, tile.removable)
        }
        MenuCommand {
            objectName: "tileReveal"
            text: "Show in File Manager"
            Accessible.name: text
            Accessible.onPressAction: {
                menu.close()
                triggered()
            }
            onTriggered: MessageKit.revealFile(tile.filePath)
        }
    }

    AttachmentThumbnail {
        objectName: "tileThumbnail"
        visible: tile.imageTile
        anchors.fill: parent
        path: tile.image ? tile.filePath : ""
        points: tile.size
    }

    Row {
        id: fileRow
        visible: !tile.imageTile
        height: parent.height
        leftPadding: 10
        rightPadding: 14
        spacing: 8
        IconImage {
            objectName: "tileIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: tile.fileIcon
            width: 32 * tile.zoom
            height: 32 * tile.zoom
            sourceSize: Qt.size(width, height)
            fillMode: Image.PreserveAspectFit
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Label {
                width: Math.min(implicitWidth, 220 - 10 - 14 - 8 - 32)
                text: tile.fileName
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.foreground
                font.pixelSize: Theme.body
            }
            Label {
                text: tile.fileDetail
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.caption
            }
        }
    }

    AbstractButton {
        id: removeButton
        objectName: "tileRemove"
        visible: tile.removable
        opacity: hover.hovered || activeFocus ? 1 : 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4 * tile.size / 56
        width: 16 * tile.size / 56
        height: width
        text: "Remove " + tile.fileName
        ToolTip.visible: hovered
        ToolTip.text: "Remove"
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: tile.remove()
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.7)
            border.color: Qt.rgba(1, 1, 1, 0.25)
            border.width: 1
        }
        contentItem: SymbolImage {
            name: "xmark"
            pointSize: 8 * tile.size / 56
            color: "white"
        }
    }
}
