import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Sharing

// "Share chat" in the Home's chat toolbar: the popover with the open chat's links, below the
// button. The chat's links start loading as soon as the pointer enters the button, so that the
// popover usually opens on them; a click takes that model when it is of the chat shown, else
// makes a new one. Closing the popover lets its model go. The popover belongs to its chat: it
// takes the keyboard (Escape closes it) and closes when that chat is no longer shown.
HomeToolbarButton {
    id: button

    // The Home's chat model, which makes the share models on its runtime link.
    required property var chats
    property string chatID
    // The user's first name, sent as the author of a new link.
    property string author
    // The model the open popover shows, and the one loaded on hover.
    property ChatShareModel model: null
    property ChatShareModel loading: null

    objectName: "shareChat"
    systemName: "square.and.arrow.up"
    text: "Share chat"
    ToolTip.visible: hovered && !popup.visible
    ToolTip.text: text

    // Another chat opened, or none: the open popover was the other chat's.
    onChatIDChanged: popup.close()
    onVisibleChanged: if (!visible) popup.close()

    function made() {
        return chats.shares(chatID, "", "", author)
    }

    onHoveredChanged: {
        if (!hovered || chatID === "") {
            return
        }
        loading = made()
        loading.appeared()
    }
    onClicked: {
        if (chatID === "") {
            return
        }
        ShareActions.act("HomeView.share_chat", "home", {chatId: chatID}, () => {
            button.model = button.loading && button.loading.chatID === button.chatID
                           ? button.loading : button.made()
            popup.open()
        })
    }

    Popup {
        id: popup
        objectName: "chatSharePopup"
        y: button.height + 6
        x: button.width - width
        padding: 0
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: button.model = null
        background: Rectangle {
            color: Theme.controlBackground
            radius: Theme.radiusCard
            border.width: 0.5
            border.color: Theme.separator
        }
        contentItem: Loader {
            active: button.model !== null
            focus: true
            sourceComponent: ChatSharePopover {
                model: button.model
                current: button.model !== null && model === button.model
                         && button.model.chatID === button.chatID
            }
        }
    }
}
