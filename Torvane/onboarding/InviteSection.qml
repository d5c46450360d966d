import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Onboarding

// "Invite friends", the Account page's last section: the user's invite link, the invites left
// and "Copy Link" (disabled with none left). Loaded each time it comes on screen; a failed
// reload keeps the link shown.
SectionFrame {
    id: section

    property QtObject session
    property QtObject hub

    title: "Invite friends"
    anchor: "invites"
    highlight: hub ? hub.highlight : ""
    footer: "Torvane is invite-only. Anyone who opens your link can skip the waitlist."

    InviteLinkModel {
        id: link
        session: section.session
    }
    Component.onCompleted: if (visible) link.load()
    onVisibleChanged: if (visible) link.load()

    ColumnLayout {
        Layout.fillWidth: true
        visible: link.hasInvite
        spacing: Theme.spacing
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Your link"
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            TextEdit {
                objectName: "inviteLinkText"
                text: link.url
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                Accessible.role: Accessible.StaticText
                Accessible.name: "Your link " + text
                HoverHandler { cursorShape: Qt.IBeamCursor }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Invites left"
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "invitesLeft"
                text: String(link.remaining)
                textFormat: Text.PlainText
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: "Invites left " + text
            }
        }
        SectionButton {
            objectName: "copyInviteLink"
            text: "Copy Link"
            enabled: link.remaining > 0
            onClicked: link.copy("InviteSection.copy_link")
        }
    }
    InlineError {
        objectName: "inviteLinkError"
        Layout.fillWidth: true
        visible: !link.hasInvite && link.error !== ""
        text: link.error
        style: Theme.caption
        canRetry: true
        fileID: "Onboarding/InviteSection.qml"
        line: 80
        onRetry: link.load()
    }
    BusyIndicator {
        objectName: "inviteLinkLoading"
        visible: !link.hasInvite && link.error === ""
        running: visible
        implicitWidth: 20
        implicitHeight: 20
        Accessible.name: "Loading your invite link"
    }
}
