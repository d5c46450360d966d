import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Kit

// The offer to install the app when it runs from a read-only place.
Item {
    id: root
    required property AppShell shell

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(520, root.width - 80)
        spacing: 20

        DragToApplicationsAnimation {
            objectName: "installScene"
            Layout.alignment: Qt.AlignHCenter
            // The scene keeps its size in any layout.
            Layout.minimumWidth: 440
            Layout.maximumWidth: 440
            Layout.minimumHeight: 200
            Layout.maximumHeight: 200
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Finish installing Torvane?"
            textFormat: Text.PlainText
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Complete this one-step installation so Torvane stays up to date and keeps running after you remove the read-only medium. Torvane will be added to your Applications folder."
            textFormat: Text.PlainText
            font.pixelSize: Theme.title2
            color: Theme.secondary
            wrapMode: Text.Wrap
            Accessible.name: text
        }
        Label {
            objectName: "installError"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            visible: root.shell.installError.length > 0
            text: "⚠ " + root.shell.installError
            textFormat: Text.PlainText
            font.pixelSize: Theme.callout
            wrapMode: Text.Wrap
            Accessible.name: root.shell.installError
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 360
            spacing: 12
            Button {
                objectName: "dontInstall"
                Layout.fillWidth: true
                text: "Don’t Install"
                enabled: !root.shell.installBusy
                Accessible.name: text
                onClicked: root.shell.skipInstall()
            }
            Button {
                objectName: "install"
                Layout.fillWidth: true
                text: root.shell.installBusy ? "Installing…" : "Install"
                contentItem: ControlText {}
                highlighted: true
                enabled: !root.shell.installBusy
                Accessible.name: text
                onClicked: root.shell.install()
            }
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: !root.shell.installBusy
        onActivated: root.shell.skipInstall()
    }
}
