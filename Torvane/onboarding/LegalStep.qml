import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// Setup's legal step: the two documents, one check box and "Continue", disabled until the box
// is ticked. Its centre stands 83 points below the middle of the page, as on the first-day and
// ready pages.
Item {
    id: page
    property QtObject flow

    objectName: "legalStep"

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: button.top
        anchors.bottomMargin: 20
        width: Math.min(540, page.width) - 80
        spacing: 20
        Text {
            width: parent.width
            text: "Before we begin"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: "Please review the terms for using Torvane and how we handle your data."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title2
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18
            Repeater {
                model: [{"document": "terms", "title": "Terms of Service"},
                        {"document": "privacy", "title": "Privacy Policy"}]
                // Links to the two documents, as the kit draws a link: the theme's link colour,
                // the pointing hand, a focus ring for the keyboard.
                LinkButton {
                    required property var modelData
                    objectName: modelData.document + "Button"
                    text: modelData.title
                    onClicked: page.flow.presentDocument(modelData.document)
                }
            }
        }
        CheckBox {
            id: agree
            objectName: "agreeToLegal"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            text: "I agree to the Terms of Service and acknowledge the Privacy Policy."
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            // The flow's state; a toggle through the accessibility bus changes `checked` alone.
            checked: page.flow.agreedToLegal
            onCheckedChanged: page.flow.agreedToLegal = checked
            Accessible.name: text
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            Connections {
                target: page.flow
                function onChanged() { agree.checked = page.flow.agreedToLegal }
            }
        }
    }
    SetupButton {
        id: button
        objectName: "legalContinue"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.height / 2 + 83 - height / 2
        text: "Continue"
        enabled: page.flow.agreedToLegal
        onClicked: page.flow.acceptLegal()
    }
}
