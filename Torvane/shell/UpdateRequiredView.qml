import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Kit

// The update-required gate: this build is too old for the runtime, and nothing else shows.
Item {
    id: root
    required property AppShell shell

    IntroHeader { anchors.fill: parent }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(400, root.width - 80)
        spacing: 10
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Time to update"
            textFormat: Text.PlainText
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            Accessible.name: text
        }
        Label {
            objectName: "updateMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.shell.updateMessage
            textFormat: Text.PlainText
            font.pixelSize: Theme.title2
            color: Theme.secondary
            Accessible.name: text
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        height: childrenRect.height
        Button {
            id: update
            objectName: "updateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shell.updatesEnabled
            text: "Update"
            highlighted: true
            padding: 12
            Accessible.name: text
            onClicked: root.shell.checkForUpdates()
        }
        Label {
            objectName: "rebuildNote"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !root.shell.updatesEnabled
            text: "Rebuild this development app."
            textFormat: Text.PlainText
            color: Theme.secondary
            Accessible.name: text
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: update.visible
        onActivated: update.clicked()
    }
}
