import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// The tutorial bar: a dark capsule centred in its 480 × 40 window with the title, the step's
// arrows, its title and its count of four, and the exit button. It draws the model and hands
// every click to it.
Item {
    id: bar

    required property FirstSuggestionOnboardingModel onboarding

    implicitWidth: 480
    implicitHeight: 40

    Rectangle {
        objectName: "surface"
        anchors.centerIn: parent
        width: row.implicitWidth + 8
        height: row.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.62)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6

            Text {
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 10
                text: "TUTORIAL"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.callout
                font.weight: Font.Medium
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 20
                color: Qt.rgba(1, 1, 1, 0.3)
            }
            FirstSuggestionBarArrow {
                objectName: "previousStep"
                label: "Previous tutorial step"
                systemImage: "chevron.left"
                enabled: bar.onboarding.canGoBack
                onClicked: bar.onboarding.goBack()
            }
            Text {
                objectName: "stepTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: 116
                elide: Text.ElideRight
                maximumLineCount: 1
                text: bar.onboarding.stepTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.callout
                font.weight: Font.Medium
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "stepCount"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.onboarding.stepNumber + " of " + bar.onboarding.stepCount
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: Theme.subheadline
                font.weight: Font.Medium
                font.family: Theme.monospaceFamily
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            FirstSuggestionBarArrow {
                objectName: "nextStep"
                label: "Next tutorial step"
                systemImage: "chevron.right"
                enabled: bar.onboarding.canGoForward
                onClicked: bar.onboarding.goForward()
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 20
                color: Qt.rgba(1, 1, 1, 0.3)
            }
            FirstSuggestionCloseButton {
                anchors.verticalCenter: parent.verticalCenter
                onboarding: bar.onboarding
            }
        }
    }
}
