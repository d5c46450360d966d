import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Chat

// A row of attachment tiles. Editable (in the composer): one row that scrolls sideways, each
// tile with its remove button. Read-only (under a sent message): the tiles wrap into rows. A
// click on a tile opens the preview at its file, from which the user steps through the strip's
// files that exist.
Item {
    id: root

    property ComposerAttachmentList attachments: null
    property real tileSize: 56
    property real zoom: 1
    property bool editable: false
    property real topPadding: 0

    readonly property alias preview: filePreview

    implicitHeight: (editable ? tileSize : rows.implicitHeight) + topPadding
    implicitWidth: editable ? list.contentWidth : rows.implicitWidth
    height: implicitHeight

    AttachmentPreview {
        id: filePreview
        attachments: root.attachments
    }
    Loader {
        active: filePreview.previewing !== ""
        sourceComponent: AttachmentPreviewWindow {
            preview: filePreview
            tileSize: root.tileSize
        }
    }

    ListView {
        id: list
        objectName: "attachmentTiles"
        visible: root.editable
        y: root.topPadding
        width: parent.width
        height: root.tileSize
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.editable ? root.attachments : null
        Accessible.role: Accessible.List
        Accessible.name: "Attachments"
        delegate: ComposerAttachmentTile {
            required property string attachmentId
            required property string path
            required property string name
            required property string detail
            required property bool isImage
            required property bool exists
            required property string iconName
            tileId: attachmentId
            filePath: path
            fileName: name
            fileDetail: detail
            image: isImage
            present: exists
            fileIcon: iconName
            size: root.tileSize
            zoom: root.zoom
            removable: true
            onRemove: root.attachments.discard(attachmentId)
            onPreview: filePreview.open(path)
        }
    }

    WrappingRows {
        id: rows
        objectName: "attachmentRows"
        visible: !root.editable
        y: root.topPadding
        width: parent.width
        spacing: 8
        Repeater {
            model: root.editable ? null : root.attachments
            delegate: ComposerAttachmentTile {
                required property string path
                required property string name
                required property string detail
                required property bool isImage
                required property bool exists
                required property string iconName
                filePath: path
                fileName: name
                fileDetail: detail
                image: isImage
                present: exists
                fileIcon: iconName
                size: root.tileSize
                zoom: root.zoom
                removable: false
                onPreview: filePreview.open(path)
            }
        }
    }
}
