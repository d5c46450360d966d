import QtQuick

// The horizontal inset of an overlay field's text: its one child is padded by 5 × `zoom` on
// each side, and the inset is as high as the child.
Item {
    id: inset

    property real zoom: 1
    default property alias content: holder.data
    readonly property real inset: 5 * zoom

    implicitWidth: holder.childrenRect.width + 2 * inset
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        x: inset.inset
        width: inset.width - 2 * inset.inset
        height: inset.height
    }
}
