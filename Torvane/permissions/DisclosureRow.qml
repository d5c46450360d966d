import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A row that opens and closes what follows it: a chevron in a leading column, turned down while
// open, then the label. The whole row takes clicks.
AbstractButton {
    id: row
    property bool expanded: false
    property int leadingWidth: 20
    property int gap: 8
    default property alias label: labelSlot.data
    Layout.fillWidth: true
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: expanded ? "Expanded" : "Collapsed"
    Accessible.onPressAction: clicked()
    onClicked: expanded = !expanded
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: RowLayout {
        spacing: row.gap
        Item {
            Layout.preferredWidth: row.leadingWidth
            Layout.preferredHeight: chevron.implicitHeight
            Label {
                id: chevron
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "\u203a"
                font.bold: true
                opacity: 0.7
                rotation: row.expanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                Accessible.ignored: true
            }
        }
        RowLayout {
            id: labelSlot
            Layout.fillWidth: true
        }
    }
    background: Item {}
}
