import QtQuick
import Torvane.Kit
import Torvane.Onboarding

// One screen's dimming: black at 0.74 where a compositing manager blends it, and, on every
// screen but the walkthrough's, the notice that the next step is on another monitor. Without a
// compositing manager the window is cut to the notice (`noticeWidth` by `noticeHeight`, centred).
Item {
    id: backdrop

    required property FirstSuggestionSpotlightState state
    // The screen this backdrop covers.
    property rect screenFrame
    property bool dims: true

    readonly property bool showsNotice: state.screenFrame !== undefined
                                        && (state.screenFrame.x !== screenFrame.x
                                            || state.screenFrame.y !== screenFrame.y
                                            || state.screenFrame.width !== screenFrame.width
                                            || state.screenFrame.height !== screenFrame.height)
    readonly property real noticeWidth: showsNotice ? notice.width : 0
    readonly property real noticeHeight: showsNotice ? notice.height : 0

    Rectangle {
        anchors.fill: parent
        visible: backdrop.dims
        color: Qt.rgba(0, 0, 0, 0.74)
    }
    Item {
        id: notice
        visible: backdrop.showsNotice
        anchors.centerIn: parent
        width: label.implicitWidth + 24
        height: label.implicitHeight + 20
        FirstSuggestionCalloutSurface {
            anchors.fill: parent
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: "The next step is on a different monitor"
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pixelSize: Theme.body
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
