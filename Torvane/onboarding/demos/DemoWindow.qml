import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// A miniature window at `frame` on its stage: a 22-point title bar with the three window dots
// and the title centred over the whole width (never moved aside for the dots), the content below
// it, rounded corners of radius 9, a hairline edge and a soft shadow 4 below. The title is drawn
// as given.
Item {
    id: window

    property string title
    property rect frame
    // The content, placed from the top-left corner of the area below the title bar.
    default property alias content: contentArea.data
    readonly property Item contentItem: contentArea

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
    Item {
        id: contentArea
        objectName: "demoWindowContent"
        y: DemoKit.titleBarHeight
        width: parent.width
        height: Math.max(0, parent.height - DemoKit.titleBarHeight)
        clip: true
    }
    Item {
        id: titleBar
        objectName: "demoWindowTitleBar"
        width: parent.width
        height: DemoKit.titleBarHeight
        DemoWindowDots {
            x: 9
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            x: 9
            width: parent.width - 18
            anchors.verticalCenter: parent.verticalCenter
            text: window.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.footnote
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
    }
}
