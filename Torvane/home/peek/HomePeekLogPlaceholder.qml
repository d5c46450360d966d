import QtQuick
import Torvane.Kit
import Torvane.Home

// The Home log's outline behind the peek's composer: a heading and twelve rows of faint bars
// laid out like the log's rows, standing on the bottom edge and cut off at the top when the space
// is short. The card keeps it invisible while the peek floats and fades it in as the peek grows
// into the Home window, so the growing panel already looks like the Home. Not read by assistive
// technologies.
Item {
    id: skeleton
    objectName: "peekLogPlaceholder"

    property real zoom: 1
    readonly property int rows: 12
    // How far each row's two text bars stop short of the text block's trailing edge.
    readonly property var firstTrailing: [240, 360, 180, 420, 300]
    readonly property var secondTrailing: [120, 200, 80, 260]
    readonly property real sides: HomeFonts.sizes(zoom).listSides
    readonly property alias heading: heading
    readonly property alias rowStack: rowStack

    Accessible.ignored: true
    clip: true

    // A bar: a pill of the text colour, as wide as it may be short of `trailing`.
    component Bar: Rectangle {
        property real trailing: 0
        property real shade: 0.08
        width: Math.max(0, parent.width - trailing)
        radius: height / 2.5
        color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, shade)
    }

    Item {
        id: heading
        objectName: "peekPlaceholderHeading"
        width: parent.width
        height: 12 * skeleton.zoom + Math.max(28 * skeleton.zoom, 20) + 14 * skeleton.zoom
        Item {
            x: skeleton.sides
            y: 12 * skeleton.zoom
            width: parent.width - 2 * skeleton.sides
            height: Math.max(28 * skeleton.zoom, 20)
            Bar {
                width: 280
                height: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Bar {
                width: 110
                height: 14
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Item {
        anchors.top: heading.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        Column {
            id: rowStack
            objectName: "peekPlaceholderRows"
            width: parent.width
            anchors.bottom: parent.bottom
            Repeater {
                model: skeleton.rows
                Item {
                    id: row
                    required property int index
                    readonly property bool hasThirdBar: index % 3 === 1
                    objectName: "peekPlaceholderRow" + index
                    width: rowStack.width
                    height: block.height + 17 * skeleton.zoom
                    Item {
                        x: skeleton.sides
                        width: parent.width - 2 * skeleton.sides
                        height: block.height
                        Column {
                            id: block
                            x: 12
                            width: parent.width - 20 * skeleton.zoom - 57 * skeleton.zoom - 24
                            spacing: 8
                            Column {
                                width: parent.width
                                spacing: 8
                                Bar {
                                    objectName: "firstBar"
                                    height: 12
                                    trailing: skeleton.firstTrailing[row.index % 5]
                                }
                                Bar {
                                    objectName: "secondBar"
                                    height: 12
                                    shade: 0.05
                                    trailing: skeleton.secondTrailing[row.index % 4]
                                }
                            }
                            Bar {
                                objectName: "thirdBar"
                                visible: row.hasThirdBar
                                height: 12
                                shade: 0.05
                                trailing: 300
                            }
                        }
                        Bar {
                            x: parent.width - width
                            width: 52
                            height: 12
                        }
                    }
                }
            }
        }
    }
}
