import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing

// The share popover of the artifact revision on screen: "Share r" and its number, the link with
// its copy and open buttons and "Stop sharing" once it exists, else "Create link" (a spinner
// while the links load), and the last failure with its "Share feedback" link. 320 points wide,
// disabled as a whole while the model works; every opening lists the links again.
Item {
    id: popover

    required property ArtifactShareModel model
    required property int revision
    // Re-read whenever the model's links change.
    readonly property var share: model.changes >= 0 ? model.shareFor(revision) : ({})
    readonly property string section: model.changes >= 0 ? model.linkSection(revision) : ""

    objectName: "artifactSharePopover"
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 32
    enabled: !model.isWorking
    Accessible.role: Accessible.Dialog
    Accessible.name: "Share r" + revision

    Component.onCompleted: model.appeared()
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
            title: "Share r" + popover.revision
            detail: "Anyone with the link can view it."
        }

        ColumnLayout {
            visible: popover.section === "link"
            Layout.fillWidth: true
            spacing: 14
            ShareLinkField {
                id: linkField
                Layout.fillWidth: true
                url: popover.share.url || ""
                control: "ArtifactSharePopover"
                surface: "artifact"
                onOpenRefused: popover.model.openRefused()
            }
            LinkButton {
                objectName: "stopSharing"
                text: "Stop sharing"
                color: Theme.red
                pixelSize: Theme.callout
                onClicked: popover.model.pressStop(popover.revision)
            }
        }
        ShareActionButton {
            objectName: "createLink"
            visible: popover.section === "create"
            Layout.fillWidth: true
            text: "Create link"
            systemName: "link"
            onClicked: popover.model.pressCreate(popover.revision)
        }
        Item {
            visible: popover.section === "progress"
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

        FeedbackErrorRow {
            objectName: "shareError"
            visible: popover.model.errorMessage.length > 0
            Layout.fillWidth: true
            text: popover.model.errorMessage
            chatID: popover.model.chatID
            fileID: "Sharing/ArtifactSharePopover.qml"
            line: 87
        }
    }
}
