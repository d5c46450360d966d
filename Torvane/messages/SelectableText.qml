import QtQuick
import QtQuick.Controls
import Torvane.Messages

// Message text everywhere in the app: rendered Markdown (or a pre-styled text), read-only,
// optionally selectable, with links that open by the one link rule. The text is drawn by a
// Qt Quick text item; the view above it takes the pointer and keys and decides everything.
MessageTextView {
    id: view

    // The highlight of selected text.
    property color selectionColor: palette.highlight

    surface: surfaceText
    Accessible.role: Accessible.StaticText
    Accessible.name: ""

    TextEdit {
        id: surfaceText
        readOnly: true
        // The view above takes every press.
        enabled: false
        // Selections set from another message stay visible without the focus.
        persistentSelection: true
        selectByMouse: false
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.RichText
        selectionColor: view.selectionColor
        selectedTextColor: view.labelColor
        Accessible.ignored: true
    }

    // The links as screen readers and agents reach them: one link item each, over its text.
    Repeater {
        model: view.links
        delegate: Item {
            required property var modelData
            required property int index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            Accessible.role: Accessible.Link
            Accessible.name: modelData.name
            Accessible.description: modelData.url
            Accessible.onPressAction: view.activateLink(index)
        }
    }

    // The question asked before a link that needs the user's agreement (made on first use).
    property Dialog confirmation: null

    // Made on the first right click: every message and card has this view.
    property Menu menu: null
    onMenuRequested: (x, y) => {
        if (!menu)
            menu = menuComponent.createObject(view)
        menu.popup(view, x, y)
    }
    onLinkConfirmationRequested: target => {
        if (!confirmation)
            confirmation = confirmationComponent.createObject(view)
        confirmation.target = target
        confirmation.open()
    }

    Component {
        id: menuComponent
        Menu {
            MenuItem {
                text: "Copy"
                onTriggered: view.copy()
            }
        }
    }

    // Asked only for links that are no web, mail or app file link: the real target first.
    Component {
        id: confirmationComponent
        Dialog {
            property string target
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            title: "Open this link?"
            standardButtons: Dialog.Open | Dialog.Cancel
            width: Math.min(parent ? parent.width - 40 : 420, 420)
            Label {
                width: parent.width
                text: target
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                Accessible.name: text
            }
            onAccepted: view.openConfirmed(target)
        }
    }
}
