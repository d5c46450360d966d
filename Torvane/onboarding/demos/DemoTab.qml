import QtQuick
import Torvane.Kit

// One tab of a mock browser, 96 × 21: its title, semibold on the page's colour while selected,
// regular and secondary on nothing when not; a product tab carries an accent bar along its foot.
Item {
    id: tab

    property string title
    property bool isTorvane: false
    property bool selected: false

    objectName: "demoTab"
    width: 96
    height: 21

    // Top corners round, bottom corners square.
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: tab.selected ? Theme.field : "transparent"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 6
            color: parent.color
        }
    }
    Text {
        x: 10
        width: parent.width - 20
        anchors.verticalCenter: parent.verticalCenter
        text: tab.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        color: tab.selected ? Theme.foreground : Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.footnote
        font.weight: tab.selected ? Font.DemiBold : Font.Normal
    }
    Rectangle {
        objectName: "demoTabBar"
        visible: tab.isTorvane
        anchors.bottom: parent.bottom
        width: parent.width
        height: 2
        color: Theme.accent
    }
}
