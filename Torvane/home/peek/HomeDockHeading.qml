import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// The dock page's heading: "Home" and how many threads the page lists, pinned at the top of the
// list over the backdrop the log's headings have. It moves the window like a title bar.
Item {
    id: heading

    property int count: 0
    property string countText
    property real zoom: 1
    property var cell: null

    implicitHeight: Math.max(28 * zoom, content.implicitHeight) + 12 * zoom + 14 * zoom

    Rectangle {
        anchors.fill: parent
        visible: heading.cell !== null && heading.cell.isPinned
        color: Theme.background
    }
    WindowDragArea {
        objectName: "homeDockDragArea"
        anchors.fill: parent
    }
    RowLayout {
        id: content
        x: 32 * heading.zoom
        width: parent.width - 64 * heading.zoom
        y: 12 * heading.zoom
        height: Math.max(28 * heading.zoom, implicitHeight)
        spacing: 10
        Text {
            id: title
            objectName: "homeDockHeadingTitle"
            Layout.alignment: Qt.AlignBaseline
            text: "Home"
            color: Theme.foreground
            font: HomeFonts.font("title2", heading.zoom, Font.DemiBold)
            textFormat: Text.PlainText
            // Pressable over AT-SPI although a heading (the app's accessibility offers it).
            readonly property bool accessiblePress: true
            Accessible.role: Accessible.Heading
            Accessible.name: heading.count > 0 ? text + ", " + heading.countText : text
            // The heading is the window's title bar here: pressed over AT-SPI, it does what a
            // double click on it does.
            Accessible.onPressAction: {
                const w = heading.Window.window
                if (!w)
                    return
                w.visibility = w.visibility === Window.Maximized ? Window.Windowed : Window.Maximized
            }
        }
        Text {
            objectName: "homeDockHeadingCount"
            visible: heading.count > 0
            Layout.alignment: Qt.AlignBaseline
            text: heading.countText
            color: Theme.secondary
            maximumLineCount: 1
            font: HomeFonts.font("body", heading.zoom)
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
    }
}
