import QtQuick
import Torvane.Kit
import Torvane.Onboarding

// Setup's last page: the face over "Ready when you are!" and "Start walkthrough", which hands
// over to the walkthrough; the recording's error, when there is one, stands between them. The
// button's centre stands 83 points below the middle of the page, wherever the text above ends.
Item {
    id: page

    property bool isLeaving: false
    // The recording model's error; empty when none.
    property string error
    signal start()

    objectName: "readyPage"

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: button.top
        anchors.bottomMargin: 56
        width: parent.width - 80
        spacing: 56
        Column {
            width: parent.width
            spacing: 10
            TorvaneFace {
                anchors.horizontalCenter: parent.horizontalCenter
                hops: false
                asleep: false
                pointSize: 64
                color: Theme.secondary
            }
            Text {
                width: parent.width
                text: "Ready when you are!"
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
        // The error with the "Share feedback" link about it.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.error !== ""
            spacing: 8
            Text {
                objectName: "readyError"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.error !== ""
                width: Math.min(implicitWidth, 540, page.width - 80)
                text: page.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                // Red only in developer mode; the secondary colour else.
                color: Theme.errorText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            FeedbackLink {
                anchors.horizontalCenter: parent.horizontalCenter
                shown: page.error
                fileID: "Onboarding/ReadyPage.qml"
                line: 71
                label: "Share feedback"
            }
        }
    }
    // The accent's glow under the button.
    Rectangle {
        anchors.fill: button
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        anchors.margins: -2
        radius: Theme.radiusField + 4
        color: Theme.accent
        opacity: button.enabled ? 0.25 : 0
    }
    SetupButton {
        id: button
        objectName: "startWalkthrough"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.height / 2 + 83 - height / 2
        scale: 1.04
        text: "Start walkthrough"
        enabled: !page.isLeaving
        onClicked: page.start()
    }
}
