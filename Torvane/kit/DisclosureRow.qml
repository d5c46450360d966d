import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// An expandable row header: a whole-width button with a chevron in a fixed leading column and
// the caller's label after it. A press anywhere on the row, empty space included, flips
// `expanded`; the chevron turns down while expanded (at once with reduced motion). Read with the
// value "Expanded" or "Collapsed".
AbstractButton {
    id: row

    property bool expanded: false
    property real leadingWidth: 16
    spacing: Theme.spacingSmall
    default property alias label: labelRow.data

    padding: 0
    focusPolicy: Qt.StrongFocus
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: expanded ? "Expanded" : "Collapsed"
    Accessible.onPressAction: row.clicked()
    onClicked: expanded = !expanded

    contentItem: RowLayout {
        id: content
        spacing: row.spacing
        Item {
            Layout.preferredWidth: row.leadingWidth
            Layout.fillHeight: true
            implicitHeight: chevron.implicitHeight
            SymbolImage {
                id: chevron
                anchors.centerIn: parent
                name: "chevron.right"
                pointSize: Theme.caption
                color: Theme.secondary
                rotation: row.expanded ? 90 : 0
                Behavior on rotation {
                    enabled: !MotionPreference.reduceMotion
                    NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
                }
            }
        }
        Row {
            id: labelRow
            Layout.fillWidth: true
            spacing: row.spacing
        }
    }
    background: Rectangle {
        color: "transparent"
        radius: 4
        border.width: row.visualFocus ? 1 : 0
        border.color: Theme.accent
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
