import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Kit

// A shared chat from a link: the go-ahead it waits for before it is copied into the user's
// workspace, and the alert when it could not be opened, which offers feedback about it while
// analytics is configured.
Item {
    id: root
    required property AppShell shell
    anchors.fill: parent

    AppAlert {
        objectName: "sharedChatOffer"
        visible: root.shell.sharedChatOffer.length > 0 && root.shell.sharedChatFailure.length === 0
        title: "Open the shared chat?"
        message: "Someone shared a chat with you. Opening it adds a copy to your chats."

        Button {
            objectName: "openSharedChat"
            text: "Open"
            highlighted: true
            Accessible.name: text
            onClicked: root.shell.openSharedChat()
            Keys.onReturnPressed: clicked()
            Keys.onEscapePressed: root.shell.declineSharedChat()
        }
        Button {
            objectName: "declineSharedChat"
            text: "Not Now"
            Accessible.name: text
            onClicked: root.shell.declineSharedChat()
        }
    }

    AppAlert {
        objectName: "sharedChatFailure"
        visible: root.shell.sharedChatFailure.length > 0
        title: root.shell.sharedChatFailureTitle
        message: root.shell.sharedChatFailure

        Button {
            objectName: "dismissSharedChatFailure"
            text: "OK"
            highlighted: true
            Accessible.name: text
            onClicked: root.shell.dismissSharedChatFailure()
            Keys.onReturnPressed: clicked()
            Keys.onEscapePressed: clicked()
        }
        Button {
            objectName: "shareSharedChatFailure"
            visible: FeedbackRequests.available
            text: "Share Feedback"
            Accessible.name: text
            onClicked: root.shell.shareSharedChatFailure()
        }
    }
}
