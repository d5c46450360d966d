import QtQuick
import Torvane.Kit

// One callout: its text padded 12 at the sides and 10 above and below on the callout surface
// (the accent one when emphasized), and, when it has one, its Next button after a short line:
// "Got it" moves on, "All done!" ends the walkthrough at its last moment. It is as wide as it is
// given; its surface is as high as it is placed (its text's height where nothing places it), and
// the window's cut without a compositing manager follows that outline.
Item {
    id: pill

    // What the placed callout says (FirstSuggestionSpotlightState.callouts).
    property var callout: ({})
    signal next()

    readonly property bool hasNext: callout.hasNext === true
    readonly property bool isLast: callout.isLast === true
    readonly property real nextWidth: 44
    property real surfaceHeight: body.implicitHeight + 20

    implicitHeight: Math.max(surfaceHeight, hasNext ? 36 : 0)

    Item {
        id: textBox
        width: pill.width - (pill.hasNext ? pill.nextWidth : 0)
        height: pill.surfaceHeight
        anchors.verticalCenter: parent.verticalCenter

        FirstSuggestionCalloutSurface {
            anchors.fill: parent
            accent: pill.callout.emphasized === true
        }
        FirstSuggestionCalloutText {
            id: body
            x: 12
            y: 10
            width: parent.width - 24
            lines: pill.callout.lines || []
            color: pill.callout.emphasized === true ? "white" : Theme.foreground
        }
    }
    Rectangle {
        visible: pill.hasNext
        x: textBox.width
        width: 8
        height: 1.5
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(1, 1, 1, 0.8)
    }
    FirstSuggestionRoundButton {
        objectName: "calloutNext"
        visible: pill.hasNext
        x: textBox.width + 8
        anchors.verticalCenter: parent.verticalCenter
        title: pill.isLast ? "All done!" : "Got it"
        systemImage: pill.isLast ? "party.popper" : "chevron.right"
        onClicked: pill.next()
    }
}
