import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing

// What a chat's or a message's share popover shows: what a link lets others do, the link with
// its copy and open buttons (or "Create link" once the links are known, or a spinner while they
// load), "Update with new messages" for a chat or a range, the upload note while a link is made,
// the stop button while links exist, and the last failure with its "Share feedback" link.
// It is 320 points wide, and disabled as a whole while the model works or while its chat is no
// longer the one shown. It loads each model it is given the first time it shows it.
Item {
    id: popover

    required property ChatShareModel model
    // Whether the model's chat is the one on screen: a popover of a chat no longer shown acts on
    // nothing.
    property bool current: true
    // The model whose load this popover has started.
    property QtObject loaded: null

    objectName: "chatSharePopover"
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 32
    enabled: !model.isWorking && current
    Accessible.role: Accessible.Dialog
    Accessible.name: model.title

    function load() {
        if (model && model !== loaded) {
            loaded = model
            model.appeared()
        }
    }
    Component.onCompleted: load()
    onModelChanged: load()
    Connections {
        target: popover.model
        function onLinkCopied() { linkField.copied = true }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: 288
        spacing: 14

        ShareHeader {
            Layout.fillWidth: true
            title: popover.model.title
            detail: popover.model.explanation
        }

        ColumnLayout {
            visible: popover.model.linkSection === "link"
            Layout.fillWidth: true
            spacing: 14
            ShareLinkField {
                id: linkField
                Layout.fillWidth: true
                url: popover.model.linkURL
                control: "ChatSharePopover"
                surface: "home"
                onOpenRefused: popover.model.openRefused()
            }
            ShareActionButton {
                objectName: "updateLink"
                visible: popover.model.offersUpdate
                Layout.fillWidth: true
                text: "Update with new messages"
                systemName: "arrow.clockwise"
                onClicked: if (popover.enabled) popover.model.pressUpdate()
            }
        }
        ShareActionButton {
            objectName: "createLink"
            visible: popover.model.linkSection === "create"
            Layout.fillWidth: true
            text: "Create link"
            systemName: "link"
            onClicked: if (popover.enabled) popover.model.pressCreate()
        }
        Item {
            visible: popover.model.linkSection === "progress"
            Layout.fillWidth: true
            implicitHeight: 36
            BusyIndicator {
                anchors.centerIn: parent
                width: 20
                height: 20
                running: parent.visible
                Accessible.name: "Loading"
            }
        }

        Text {
            objectName: "uploadNote"
            visible: text.length > 0
            Layout.fillWidth: true
            text: popover.model.uploadNote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        LinkButton {
            objectName: "stopSharing"
            visible: popover.model.shareCount > 0
            text: popover.model.stopTitle
            color: Theme.red
            pixelSize: Theme.callout
            onClicked: if (popover.enabled) popover.model.pressStop()
        }

        FeedbackErrorRow {
            objectName: "shareError"
            visible: popover.model.errorMessage.length > 0
            Layout.fillWidth: true
            text: popover.model.errorMessage
            chatID: popover.model.chatID
            fileID: "Sharing/ChatSharePopover.qml"
            line: 109
        }
    }
}
