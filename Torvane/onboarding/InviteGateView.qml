import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// The gate of an account without access: an invite code and "Join Torvane", "Check again",
// "Use a different account", and the question that moves the user up the waitlist. At most 540
// points wide, padded 40, centred in the window.
Item {
    id: root

    property QtObject session
    readonly property InviteGateModel model: stepModel

    objectName: "inviteGate"

    InviteGateModel {
        id: stepModel
        session: root.session
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(540, root.width) - 80
        spacing: 20

        Text {
            width: parent.width
            text: "You\u2019re on the waitlist"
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
            text: "Torvane is invite-only for now. Know someone who uses it? Their invite link lets you in right away. Or keep Torvane installed and we\u2019ll let you in as spots open."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title2
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: field.width
            height: field.height
            TextField {
                id: field
                objectName: "inviteCodeField"
                width: Math.min(240, column.width)
                placeholderText: "Invite code"
                horizontalAlignment: TextInput.AlignHCenter
                font.family: Theme.monospaceFamily
                font.pixelSize: Theme.title3
                text: root.session ? root.session.inviteCode : ""
                onTextChanged: if (root.session && text !== root.session.inviteCode) root.session.inviteCode = text
                onAccepted: stepModel.join()
                Accessible.name: "Invite code"
                Connections {
                    target: root.session
                    function onInviteCodeChanged() {
                        if (field.text !== root.session.inviteCode)
                            field.text = root.session.inviteCode
                    }
                }
            }
            // Outside the field, its leading edge 8 points after the field's trailing edge; the
            // field stays centred.
            Button {
                objectName: "pasteButton"
                anchors.left: field.right
                anchors.leftMargin: 8
                anchors.verticalCenter: field.verticalCenter
                text: "Paste"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                Accessible.name: text
                onClicked: stepModel.paste()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
        InlineError {
            objectName: "inviteError"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            visible: stepModel.error !== ""
            text: stepModel.error
            style: Theme.caption
            fontSize: Theme.callout
        fileID: "Onboarding/InviteGateView.qml"
            line: 88
        }
        SetupButton {
            objectName: "joinButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Join Torvane"
            enabled: stepModel.joinEnabled
            onClicked: stepModel.join()
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18
            LinkButton {
                objectName: "checkAgain"
                text: "Check again"
                color: hovered ? Theme.foreground : Theme.secondary
                onClicked: stepModel.checkAgain()
            }
            LinkButton {
                objectName: "useDifferentAccount"
                text: "Use a different account"
                color: hovered ? Theme.foreground : Theme.secondary
                onClicked: stepModel.useDifferentAccount()
            }
        }
        HeardFromQuestion {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 12
            model: stepModel
        }
    }
}
