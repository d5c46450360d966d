import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// A miniature browser window at `frame`: a tab strip with the window dots, the tabs and the
// product's group chip before each run of its tabs; an address row with a lock and the address;
// and the page below (from `browserPageTop`). Rounded 9, edged with a hairline, softly shadowed.
// An `active` index that names no tab leaves every tab unselected. Titles and the address are
// drawn as given.
Item {
    id: browser

    property rect frame
    // The tabs, each {title, isTorvane} (DemoTab).
    property var tabs: []
    property int active: -1
    property string url
    default property alias page: pageArea.data

    DemoTabModel {
        id: tabRows
        tabs: browser.tabs
        active: browser.active
    }

    x: frame.x
    y: frame.y
    width: frame.width
    height: frame.height

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 9
        blurRadius: 10
        offsetY: 4
        strength: 0.18
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Theme.field
    }
    Rectangle {
        id: strip
        objectName: "demoTabStrip"
        width: parent.width
        height: DemoKit.tabStripHeight
        color: DemoKit.alpha(Theme.foreground, 0.06)
        Row {
            x: 9
            height: parent.height
            spacing: 2
            Item {
                width: dots.width + 8
                height: parent.height
                DemoWindowDots {
                    id: dots
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Repeater {
                model: tabRows
                Row {
                    id: tabRow
                    required property string title
                    required property bool isTorvane
                    required property bool selected
                    required property bool groupBefore
                    height: strip.height
                    spacing: 2
                    // A tab, and the chip before it, fade in when they come.
                    opacity: 0
                    Component.onCompleted: appear.start()
                    NumberAnimation {
                        id: appear
                        target: tabRow
                        property: "opacity"
                        to: 1
                        duration: MotionPreference.reduceMotion ? 0 : 200
                    }
                    Item {
                        objectName: "demoTabGroup"
                        visible: tabRow.groupBefore
                        width: visible ? chip.width + 8 : 0
                        height: parent.height
                        Rectangle {
                            id: chip
                            x: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: chipFace.width + 10
                            height: chipFace.height + 4
                            radius: height / 2
                            color: Theme.accent
                            TorvaneFace {
                                id: chipFace
                                x: 5
                                y: 2
                                pointSize: 9
                                color: "white"
                            }
                        }
                    }
                    DemoTab {
                        anchors.bottom: parent.bottom
                        title: tabRow.title
                        isTorvane: tabRow.isTorvane
                        selected: tabRow.selected
                    }
                }
            }
        }
    }
    Item {
        id: addressRow
        y: DemoKit.tabStripHeight
        width: parent.width
        height: DemoKit.tabStripHeight
        Rectangle {
            x: 8
            y: 4
            width: parent.width - 16
            height: parent.height - 8
            radius: height / 2
            color: DemoKit.alpha(Theme.foreground, 0.06)
            Row {
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.fill"
                    pointSize: DemoKit.lockSize
                    color: Theme.secondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: browser.url
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.footnote
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }
    Item {
        id: pageArea
        objectName: "demoBrowserPage"
        y: DemoKit.browserPageTop
        width: parent.width
        height: Math.max(0, parent.height - DemoKit.browserPageTop)
        clip: true
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
    }
}
