import QtQuick
import Torvane.Kit
import Torvane.Onboarding

// Setup's first-day page: the hopping face over "It’s Torvane’s first day of work!", and "Get
// started", whose centre stands 83 points below the middle of the page as on the legal and
// ready pages.
Item {
    id: page
    property QtObject flow

    objectName: "firstDayPage"

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: button.top
        anchors.bottomMargin: 56
        width: parent.width - 80
        spacing: 10
        TorvaneFace {
            anchors.horizontalCenter: parent.horizontalCenter
            hops: true
            asleep: false
            pointSize: 64
            color: Theme.secondary
        }
        Text {
            width: parent.width
            text: "It\u2019s Torvane\u2019s first day of work!"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    SetupButton {
        id: button
        objectName: "getStarted"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.height / 2 + 83 - height / 2
        text: "Get started"
        onClicked: page.flow.getStarted()
    }
}
