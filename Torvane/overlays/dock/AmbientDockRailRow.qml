import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays

// One row of the dock's rail, as every rail row is built: the icon on the screen-edge side, then
// the upper-case label with its key hint, dimmed by `labelOpacity` (the read rule) and shown only with the rail's
// labels; the hover light behind it and the side bar on its inner end (beside the icon while the
// labels are folded). The whole row takes the pointer, which shows the pointing hand.
AbstractButton {
    id: row

    // The rail view the row is drawn in: its corner, measures and labels.
    property Item rail: null
    property string label
    property string shortcut
    property int weight: Font.Medium
    property real labelOpacity: 1
    // How far the light reaches past the row: {top, left, bottom, right}.
    property var reach: rail ? rail.itemReach : ({top: 0, left: 0, bottom: 0, right: 0})
    // The light's corners where it meets the surface's: {topLeft, topRight, bottomRight,
    // bottomLeft}.
    property var lightCorners: ({topLeft: 0, topRight: 0, bottomRight: 0, bottomLeft: 0})
    // The pointer is on the row: its light shows.
    property bool pointerOn: hovered
    // The side bar's colour, or undefined for none.
    property var bar: undefined
    // The row's icon, centred in a 36 × 24 frame.
    default property alias iconContent: iconSlot.data

    readonly property bool isLeft: rail ? rail.isLeft : true
    readonly property real labelWidth: rail ? rail.labelWidth : 0
    readonly property real openness: rail ? rail.openness : 0

    width: rail ? rail.rowWidth : 44
    height: rail ? rail.rowHeight : 38
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button

    background: DockRowLight {
        reach: row.reach
        corners: row.lightCorners
        isHovered: row.pointerOn
    }
    contentItem: Item {
        Item {
            id: iconSlot
            objectName: "rowIcon"
            width: 36
            height: 24
            x: row.isLeft ? 0 : parent.width - width
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            id: labelPart
            objectName: "rowLabelPart"
            visible: row.label !== ""
            width: Math.max(0, row.labelWidth + 8 - (row.rail ? row.rail.iconGap : 0))
            height: parent.height
            x: row.isLeft ? 36 + (row.rail ? row.rail.iconGap : 0) : 0
            opacity: row.labelOpacity * row.openness
            Row {
                id: texts
                spacing: 6
                layoutDirection: row.isLeft ? Qt.LeftToRight : Qt.RightToLeft
                x: row.isLeft ? 0 : labelPart.width - width
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "rowLabel"
                    width: Math.min(implicitWidth, labelPart.width
                                    - (hint.visible ? hint.implicitWidth + 6 : 0))
                    text: row.label
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: row.rail ? row.rail.fontSize : 13
                    font.weight: row.weight
                    font.capitalization: Font.AllUppercase
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: hint
                    objectName: "rowShortcut"
                    visible: row.shortcut !== ""
                    text: row.shortcut
                    textFormat: Text.PlainText
                    color: Theme.tertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 0.8 * (row.rail ? row.rail.fontSize : 13)
                    maximumLineCount: 1
                }
            }
        }
        Rectangle {
            objectName: "rowBar"
            visible: row.bar !== undefined && row.bar !== null
            color: visible ? row.bar : "transparent"
            width: 2
            height: 18
            radius: 1
            anchors.verticalCenter: parent.verticalCenter
            // At the inner end of the open row; folded, just beside the icon column.
            readonly property real shift: (1 - row.openness) * (row.labelWidth + 5)
            x: row.isLeft ? parent.width - width - shift : shift
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
